#pragma once

#include <QApplication>

// The one place where an error that a command raised ends: its message goes to the standard
// error box and the application carries on.
class ThulApplication : public QApplication {
public:
    ThulApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
