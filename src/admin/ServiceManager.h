#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "database/DatabaseAddress.h"

class Connection;

namespace Firebird {
class IService;
class IXpbBuilder;
} // namespace Firebird

// Where the engine's services for a database are and the login they take: the embedded engine's
// own for a local file, the server's for a database on a server.
struct ServiceLogin
{
    DatabaseAddress database;
    QString user;
    QString password;
    int connectTimeout = 0; // seconds; 0 leaves the client's own
    // Given to every attachment the service makes (MON$REMOTE_PROCESS), so that a running
    // backup, restore or sweep can be found and ended from another attachment.
    QString processName;

    // The database and account of a connection (opened or not); throws Error for a database name
    // that is no address.
    static ServiceLogin of(const Connection &connection);
    // "service_mgr" of the embedded engine, or "host/port:service_mgr".
    QString managerName() const;
    // The database as the services manager names it: the file, or its path on the server.
    QString databasePath() const { return database.path(); }
    // Sets a connection to the same database and account (the role and character set left alone).
    void applyTo(Connection &connection) const;
};

// The parameters of one service action, built through the engine's own builder.
class ServiceRequest
{
public:
    explicit ServiceRequest(unsigned char action);
    ~ServiceRequest();
    ServiceRequest(const ServiceRequest &) = delete;
    ServiceRequest &operator=(const ServiceRequest &) = delete;

    ServiceRequest &add(unsigned char tag);
    ServiceRequest &add(unsigned char tag, const QString &text);
    ServiceRequest &add(unsigned char tag, unsigned value);
    // The few items whose value is one byte (shutdown and online modes, write and access modes).
    ServiceRequest &addByte(unsigned char tag, unsigned char value);
    QByteArray bytes() const;

private:
    Firebird::IXpbBuilder *m_builder;
};

// One attachment to the services manager, running one action at a time: start() and then run()
// until the action ends. Every failure throws DatabaseError with the engine's text.
class ServiceManager
{
public:
    // How a running action talks to its caller. Every member may be empty.
    struct Io
    {
        // A line of the action's report (gbak's verbose output, gstat's text).
        std::function<void(const QString &line)> line;
        // The action's data on its standard output (a backup written to "stdout").
        std::function<void(const char *data, int size)> output;
        // The action asks for up to max bytes of its standard input (a restore from "stdin");
        // returns the bytes, empty at the end.
        std::function<QByteArray(int max)> input;
        // Asked between rounds: true ends the exchange (the caller then stops the action itself).
        std::function<bool()> stopRequested;
    };

    explicit ServiceManager(const ServiceLogin &login);
    // Detaches; the engine goes on with an action still running, see run().
    ~ServiceManager();
    ServiceManager(const ServiceManager &) = delete;
    ServiceManager &operator=(const ServiceManager &) = delete;

    void start(const ServiceRequest &request);
    // Exchanges output and input with the running action until it ends; throws the action's
    // error. Returns false when stopRequested ended the exchange first.
    bool run(const Io &io);
    void detach();

private:
    QByteArray query(const QByteArray &send, const QByteArray &items);

    Firebird::IService *m_service = nullptr;
};
