#include "shell/THULData.h"

THULData::THULData(const QString& programPath, const QString& settingsPath)
    : MainUniTHULForm(programPath, settingsPath)
    , FormEditName(&MainUniTHULForm)
    , WykresForm(&MainUniTHULForm)
    , ProgresForm(&MainUniTHULForm)
    , PytForm(&MainUniTHULForm)
    , InfoForm(&MainUniTHULForm)
    , FormKontakt(&MainUniTHULForm, [this] { return MainUniTHULForm.GetActLangNbr(); })
{
    MainUniTHULForm.setWindows(
        { &FormEditName, &WykresForm, &ProgresForm, &PytForm, &InfoForm, &FormKontakt });
}
