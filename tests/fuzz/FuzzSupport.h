#pragma once

// What the fuzz targets share: an offscreen application for fonts and pictures, a failed check
// that stops the run, and the input as text.
#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>

// Fontconfig keeps its caches until the program ends, which a fuzzing build's leak check would
// report after every run. (Each fuzz program has one source file that includes this header.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace fuzz {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

inline void needGuiApplication()
{
    static QGuiApplication* app = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = { name, nullptr };
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}
