#pragma once

#include "device/LoggerImport.h"
#include "store/MeasurementStore.h"

#include <memory>

// The import's two procedures, P_UPDATEOBIEKT_TEMP and P_WYNIKI_UI, each call committed.
class ProcedureImportStore : public ImportStore {
public:
    explicit ProcedureImportStore(MeasurementStore& store)
        : m_store(store)
    {
    }
    int addObject(int deviceId, int objectNumber, const QString& name) override;
    void beginReadings() override;
    void addMeasurement(int objectKey, const QDateTime& when, float celsius, int number) override;
    void commitReadings() override;

private:
    MeasurementStore& m_store;
    std::unique_ptr<Database::Batch> m_batch;
};
