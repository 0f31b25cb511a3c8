// Detecting an installed spreadsheet program from the desktop's MIME associations.
#include "shell/SpreadsheetProbe.h"

#include <QtTest>

// Each row builds a small tree of desktop entries and mimeapps.list files in a temporary root,
// then points HOME and every XDG variable into it, so hasDesktopHandler sees that tree alone and
// is asked once for the Calc type and once for the Excel type.
class TstSpreadsheetProbe : public QObject {
    Q_OBJECT

    static void write(const QString& path, const QString& text)
    {
        // The parent folders are made first so that rows can place entries in nested folders such
        // as sys/applications/office.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed QVERIFY here returns from write only, but the failure is still recorded against
        // the running test.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(text.toUtf8());
    }

private slots:
    void probe_data()
    {
        QTest::addColumn<QStringList>("files"); // path relative to the fake root, then content
        QTest::addColumn<bool>("calc");
        QTest::addColumn<bool>("excel");

        // The Calc entry declares the OpenDocument spreadsheet type among others, and the second
        // entry declares only application/vnd.ms-excel. Rows may append lines to these texts, as
        // the hidden case does.
        const QString calcEntry
            = QStringLiteral("[Desktop Entry]\nType=Application\nName=Calc\nExec=calc %U\n"
                             "MimeType=application/vnd.oasis.opendocument.spreadsheet;text/csv;\n");
        const QString excelEntry
            = QStringLiteral("[Desktop Entry]\nType=Application\nName=Sheets\nExec=sheets\n"
                             "MimeType=application/vnd.ms-excel;\n");
        // With no files at all, both answers must be false, because nothing outside the temporary
        // root is looked at.
        QTest::newRow("nothing installed") << QStringList() << false << false;
        QTest::newRow("only an Excel handler in the system data dir")
            << QStringList { "sys/applications/sheets.desktop", excelEntry } << false << true;
        QTest::newRow("Calc in the user's data home")
            << QStringList { "home/applications/calc.desktop", calcEntry } << true << false;
        QTest::newRow("hidden entry does not count") << QStringList {
            "sys/applications/calc.desktop", calcEntry + QStringLiteral("Hidden=true\n")
        } << false << false;
        // The entry lists no MimeType of its own, so only the Added Associations line can make it
        // count as an Excel handler.
        QTest::newRow("association in mimeapps.list to an entry without MimeType") << QStringList {
            "sys/applications/viewer.desktop",
            QStringLiteral("[Desktop Entry]\nType=Application\nName=V\n"), "config/mimeapps.list",
            QStringLiteral("[Added Associations]\napplication/vnd.ms-excel=viewer.desktop;\n")
        } << false << true;
        // The association names gone.desktop, which no applications folder holds.
        QTest::newRow("association to a missing entry does not count") << QStringList {
            "config/mimeapps.list",
            QStringLiteral("[Default Applications]\napplication/vnd.ms-excel=gone.desktop\n")
        } << false << false;
        // The Removed Associations line cancels the type that calc.desktop declares itself, so the
        // Calc answer turns false.
        QTest::newRow("removed association hides the handler") << QStringList {
            "sys/applications/calc.desktop", calcEntry, "config/mimeapps.list",
            QStringLiteral(
                "[Removed "
                "Associations]\napplication/vnd.oasis.opendocument.spreadsheet=calc.desktop;\n")
        } << false << false;
        QTest::newRow("entry in a subfolder")
            << QStringList { "sys/applications/office/calc.desktop", calcEntry } << true << false;
    }

    void probe()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, calc);
        QFETCH(bool, excel);
        QTemporaryDir root;
        // The list holds path and content pairs, so the loop steps by two; four elements write two
        // files.
        for (int i = 0; i + 1 < files.size(); i += 2)
            write(root.filePath(files.at(i)), files.at(i + 1));
        // The environment starts out empty rather than as the system's, so only the five variables
        // below reach the probe. HOME and XDG_CONFIG_DIRS name folders that no row creates.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("nohome")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("sys")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.filePath(QStringLiteral("etc")));
        QCOMPARE(hasDesktopHandler(CalcMimeType, env), calc);
        QCOMPARE(hasDesktopHandler(ExcelMimeType, env), excel);
    }
};

// A QCoreApplication is enough here because no widget is made.
QTEST_GUILESS_MAIN(TstSpreadsheetProbe)
#include "tst_spreadsheetprobe.moc"
