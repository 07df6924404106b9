#pragma once

#include "metadata/DatabaseMetadata.h"

#include <QObject>
#include <QString>
#include <memory>

class Connection;

// Reads the metadata of a connection's database beside the window: on a thread and an attachment
// of its own (same database, login and options), so a running statement does not wait for it and
// the user's transaction is left alone. It sees what is committed. One read at a time: a new
// request abandons the running one, whose result never arrives.
class MetadataLoader : public QObject
{
    Q_OBJECT

public:
    explicit MetadataLoader(QObject *parent = nullptr);
    // Abandons a running read and waits for its thread.
    ~MetadataLoader() override;

    // Starts reading the database the connection names; the connection itself is not used.
    void start(const Connection &connection);
    // Abandons the running and the requested read.
    void cancel();
    bool isRunning() const { return m_job != nullptr; }
    // Blocks until the requested reads have ended and their signals were delivered.
    void waitForFinished();

signals:
    void loaded(std::shared_ptr<const DatabaseMetadata> metadata);
    // The user's text of the error.
    void failed(const QString &message);

private:
    struct Job;
    void launch(std::unique_ptr<Job> job);
    void jobEnded();

    std::unique_ptr<Job> m_job;  // running
    std::unique_ptr<Job> m_next; // requested while one runs
};
