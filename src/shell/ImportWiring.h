#pragma once

#include "device/LoggerImport.h"
#include "store/ProcedureImportStore.h"

class TMainUniTHULForm;
class TProgresForm;
class TInfoForm;
class MeasurementStore;

// The import's view: the progress window, the identity labels, the busy pointer and the
// result message of the real windows.
class WindowImportView : public ImportView {
public:
    WindowImportView(TMainUniTHULForm& main, TProgresForm& progress, TInfoForm& info);
    void setLabelVisible(ImportLabel label, bool visible) override;
    void setBar(int position) override;
    void showProgress() override;
    void hideProgress() override;
    void processMessages() override;
    void setBusy(bool busy) override;
    void setIdentity(
        const QString& firmware, const QString& serialNumber, const QString& name) override;
    void showResult(const QString& message) override;
    void refreshLists() override;
    bool stopRequested() const override;

private:
    TMainUniTHULForm& m_main;
    TProgresForm& m_progress;
    TInfoForm& m_info;
    bool m_busy = false;
};
