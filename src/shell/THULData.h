#pragma once

#include "dialogs/UEditMyName.h"
#include "dialogs/UnInfo.h"
#include "dialogs/UnKontakt.h"
#include "dialogs/UnProgres.h"
#include "dialogs/UnPytanie.h"
#include "output/chart/UnChart.h"
#include "shell/MainUniTHUL.h"

class TranslationClient;
// The chart window's texts that are no widget property.
void addChartTextSlots(TranslationClient& client, TWykresForm& chart);

// The application's seven windows, each created once, in this order, living until the end.
// Members are constructed in declaration order and destroyed in reverse.
class THULData {
public:
    explicit THULData(
        const QString& programPath = QString(), const QString& settingsPath = QString());

    TMainUniTHULForm MainUniTHULForm;
    TFormEditName FormEditName;
    TWykresForm WykresForm;
    TProgresForm ProgresForm;
    TPytForm PytForm;
    TInfoForm InfoForm;
    TFormKontakt FormKontakt;
};
