#pragma once

#include <QString>
#include <QTemporaryDir>

// A copy of the freshly built, empty database in a temporary folder of its own; when the test
// runs against the private server (THUL_TEST_SERVER_DIR), a copy on that server instead, and
// path() is then its "host/port:file" location.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    bool onServer() const { return !m_serverFile.isEmpty(); }

    static QString freshDatabasePath();
    static QString serverFolder();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_serverFile;
    bool m_valid = false;
};
