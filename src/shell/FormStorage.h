#pragma once

#include <QDate>
#include <QRect>
#include <QString>

// The main window's saved settings, kept per user in an INI file, section "MainUniTHULForm".
struct MainWindowSettings {
    enum class WindowState { Normal, Minimized, Maximized };
    WindowState windowState = WindowState::Normal;
    QRect geometry; // position and client size; invalid when nothing was stored
    QDate dateFrom { 2023, 6, 1 };
    QDate dateTo { 2023, 6, 1 };
    int panel8Width = 572;
    int temperatureScale = 0;
};

class FormStorage {
public:
    static inline const QString Section = QStringLiteral("MainUniTHULForm");

    explicit FormStorage(QString path)
        : m_path(std::move(path))
    {
    }

    // $XDG_CONFIG_HOME/Mervo.cfp, ~/.config/Mervo.cfp when the variable is unset.
    static QString defaultPath();

    QString path() const { return m_path; }
    // Values missing or not understood keep their defaults. A file that exists but cannot be
    // read throws ThulError (the caller reports it and goes on with the defaults).
    MainWindowSettings load() const;
    // Throws ThulError when the file cannot be written.
    void save(const MainWindowSettings& settings) const;

private:
    QString m_path;
};
