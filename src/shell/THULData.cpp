#include "shell/THULData.h"

#include "localization/ui/TranslationClient.h"

void addChartTextSlots(TranslationClient& client, TWykresForm& chart)
{
    client.addTextSlot(QStringLiteral("SavePictureDialog1.filter"),
        QStringLiteral("JPEG Image File (*.jpg)"),
        [&chart](const QString& filter) { chart.setSavePictureFilter(filter); });
}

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
    // The windows with texts of their own follow the language; the information dialog shows
    // only what its callers have already translated.
    for (QWidget* window :
        std::initializer_list<QWidget*> { &FormEditName, &WykresForm, &ProgresForm, &PytForm })
        MainUniTHULForm.translateWindow(window);
    addChartTextSlots(*TranslationClient::of(&WykresForm), WykresForm);
    ProgresForm.addTextSlots(*TranslationClient::of(&ProgresForm));
    // The contact data stays as it is; only the words for a link nothing could open follow.
    FormKontakt.addTextSlots(*MainUniTHULForm.translateWindow(&FormKontakt));
}
