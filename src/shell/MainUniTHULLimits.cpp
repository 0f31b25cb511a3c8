// The objects' alarm limits in the main window: the "Limits…" command of the object list and the
// warning colour of temperatures outside them in the result list.
#include "shell/MainUniTHUL.h"

#include "dialogs/DialogLook.h"
#include "dialogs/ModalResult.h"
#include "dialogs/ULimits.h"
#include "localization/DesignedLexicon.h"
#include "localization/ui/TranslationClient.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"
#include "store/ObjectLimits.h"

#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// Draws a temperature outside its object's limits in the warning colour, bold so that it shows
// on a selected row too. The limits come from the row's own object.
class LimitsColourDelegate : public QStyledItemDelegate {
public:
    LimitsColourDelegate(
        DataSet& results, std::function<TemperatureLimits(int)> limitsOf, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_results(results)
        , m_limitsOf(std::move(limitsOf))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_results.isOpen() || index.row() >= m_results.rowCount())
            return;
        QVariant celsius = m_results.value(index.row(), QStringLiteral("DANE2"));
        if (celsius.isNull())
            return;
        int object = m_results.value(index.row(), QStringLiteral("IDOB")).toInt();
        if (!m_limitsOf(object).isOutside(celsius.toDouble()))
            return;
        option->palette.setColor(QPalette::Text, WarningColour);
        option->palette.setColor(QPalette::HighlightedText, QColor(255, 214, 214));
        option->font.setBold(true);
    }

private:
    static constexpr QColor WarningColour { 200, 0, 0 };
    DataSet& m_results;
    std::function<TemperatureLimits(int)> m_limitsOf;
};

} // namespace

void TMainUniTHULForm::buildLimits()
{
    actLimits = new QAction(QStringLiteral("Limits…"), this);
    actLimits->setObjectName(QStringLiteral("actLimits"));
    PopABobjectT->addAction(actLimits);
    connect(actLimits, &QAction::triggered, this, [this] {
        try {
            actLimitsExecute();
        } catch (const ThulError& e) {
            showError(e.message());
        }
    });

    FormLimits = new TFormLimits(this);
    // The temperature column, whichever scale it shows.
    JvDBUGTemp_details->setItemDelegateForColumn(2,
        new LimitsColourDelegate(
            m_store->FDQWyniki, [this](int object) { return limitsOf(object); },
            JvDBUGTemp_details));
}

void TMainUniTHULForm::addLimitsTextSlots(TranslationClient& client)
{
    const auto& texts = TFormLimits::designTexts();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const QString key = it.key();
        // Kept on the window too, where the texts of its windows are looked up by key.
        setProperty(key.toLatin1().constData(), it.value());
        client.addTextSlot(key, it.value(), [this, key](const QString& text) {
            FormLimits->setText(key, text);
            setProperty(key.toLatin1().constData(), text);
        });
    }
}

TemperatureLimits TMainUniTHULForm::limitsOf(int objectKey)
{
    auto cached = m_limitsCache.constFind(objectKey);
    if (cached != m_limitsCache.constEnd())
        return *cached;
    TemperatureLimits limits;
    try {
        limits = ObjectLimits::read(m_store->FDConnection1, objectKey);
    } catch (const ThulError&) {
        // Painting asks for this: a database that cannot answer shows no warning colour rather
        // than a message box for every cell.
        return {};
    }
    m_limitsCache.insert(objectKey, limits);
    return limits;
}

void TMainUniTHULForm::actLimitsExecute()
{
    if (!m_lists->hasCurrentObject())
        throw ThulError(phrase(DesignedLexicon::NoObjectForLimits));
    const DataSet& objects = m_store->FDQObiekty;
    int key = objects.fieldValue(QStringLiteral("IDOB")).toInt();
    QString names = objects.fieldValue(QStringLiteral("NAZWA_DEV")).toString().trimmed();
    QString own = objects.fieldValue(QStringLiteral("NAZWA_LONG")).toString().trimmed();
    if (!own.isEmpty())
        names += QStringLiteral(" – ") + own;
    m_limitsCache.remove(key);
    FormLimits->setObject(names, limitsOf(key), RGjednostkaTIndex());
    DialogLook::centreOn(FormLimits, this);
    if (FormLimits->exec() != mrOk)
        return;
    ObjectLimits::write(m_store->FDConnection1, key, FormLimits->limits());
    m_limitsCache.insert(key, FormLimits->limits());
    JvDBUGTemp_details->viewport()->update();
}
