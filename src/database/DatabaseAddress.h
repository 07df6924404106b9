#pragma once

#include <QString>

// Where a database lives: a file for the embedded engine, or a path (or alias) on a Firebird
// server written "host[/port]:path", an IPv6 host in brackets.
class DatabaseAddress
{
public:
    static constexpr int kDefaultPort = 3050;

    DatabaseAddress() = default;
    static DatabaseAddress localFile(const QString &path);
    // port 0 means the default port; throws Error for a blank host or path or a port out of range.
    static DatabaseAddress server(const QString &host, int port, const QString &path);

    // "host[/port]:path" is a server, anything else a local file: a drive letter ("C:\data\x.fdb"),
    // a UNC or plain path. Throws Error for a server text with a port that is not 1..65535.
    static DatabaseAddress parse(const QString &text);

    bool isServer() const { return !m_host.isEmpty(); }
    QString host() const { return m_host; }
    // The port written, or the default one.
    int port() const { return m_port; }
    QString path() const { return m_path; }

    // What the engine attaches to and the history holds: "host/port:path" always with the port,
    // so an entry names one server; the path of a local file as given.
    QString toString() const;
    // "host/port" of a server, for messages and the password store; empty for a local file.
    QString serverName() const;

    bool operator==(const DatabaseAddress &o) const
    {
        return m_host == o.m_host && m_port == o.m_port && m_path == o.m_path;
    }
    bool operator!=(const DatabaseAddress &o) const { return !(*this == o); }

private:
    QString m_host;
    int m_port = 0;
    QString m_path;
};
