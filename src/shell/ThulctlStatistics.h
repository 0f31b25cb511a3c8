#pragma once

#include <QStringList>

class QCommandLineParser;
class QTextStream;
class MeasurementStore;

// thulctl's statistics commands:
//   thulctl summary [--format text|csv|json] [--fahrenheit]
//   thulctl limits OBJECT [--lower C] [--upper C] [--clear]
namespace ThulctlStatistics {

void addOptions(QCommandLineParser& parser);

// Exit codes as thulctl's: 0 done, 64 usage; failures of the store throw.
int runSummary(MeasurementStore& store, const QCommandLineParser& parser, double activationKelvin,
    QTextStream& out, QTextStream& err);
int runLimits(
    MeasurementStore& store, const QCommandLineParser& parser, QTextStream& out, QTextStream& err);

} // namespace ThulctlStatistics
