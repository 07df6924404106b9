#pragma once

#include <QApplication>
#include <functional>

// The application object: an exception that no handler expected ends in one error box and the
// program goes on, instead of unwinding through the event loop.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    void setErrorHandler(std::function<void(const QString &)> handler) { m_handler = std::move(handler); }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::function<void(const QString &)> m_handler;
};
