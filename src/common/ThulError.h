#pragma once

#include <QString>
#include <exception>

// Every failure the application reports carries the text the user sees; the standard error box
// shows that text alone.
class ThulError : public std::exception {
public:
    explicit ThulError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
