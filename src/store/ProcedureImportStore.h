#pragma once

#include "device/LoggerImport.h"
#include "store/MeasurementStore.h"

#include <QDateTime>
#include <QSqlQuery>
#include <memory>
#include <vector>

// The import's two procedures, P_UPDATEOBIEKT_TEMP and P_WYNIKI_UI: the object committed at
// once, an object's readings in one transaction. On a server, where every statement is a round
// trip over the network, the readings go there a block at a time, each still through
// P_WYNIKI_UI, in one prepared EXECUTE BLOCK.
// Each object also notes the serial number of the logger it was read from
// (P_REJESTRATOR_OBIEKTU).
class ProcedureImportStore : public ImportStore {
public:
    explicit ProcedureImportStore(MeasurementStore& store)
        : m_store(store)
    {
    }
    int addObject(int deviceId, int objectNumber, const QString& name) override;
    void setLogger(const QString& serialNumber) override { m_serialNumber = serialNumber; }
    void beginReadings() override;
    void addMeasurement(int objectKey, const QDateTime& when, float celsius, int number) override;
    int commitReadings() override;

    static constexpr int BlockSize = 64;

private:
    struct Pending {
        int objectKey;
        QDateTime when;
        float celsius;
        int number;
    };
    void sendBlock();

    MeasurementStore& m_store;
    std::unique_ptr<Database::Batch> m_batch;
    std::vector<Pending> m_pending;
    std::unique_ptr<QSqlQuery> m_block; // prepared for BlockSize readings, within the batch
    int m_refused = 0;
    QString m_serialNumber;
};
