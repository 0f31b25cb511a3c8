#include "store/ProcedureImportStore.h"

int ProcedureImportStore::addObject(int deviceId, int objectNumber, const QString& name)
{
    StoredProc& p = m_store.FDSP_AddObiektTemp;
    p.setParam(0, deviceId);
    p.setParam(1, objectNumber);
    p.setParam(2, name);
    p.setParam(3, QString(QLatin1String("")));
    p.setParam(4, QString(QLatin1String("")));
    p.setParam(5, 0);
    p.execute();
    return p.output(QStringLiteral("IDOBJ")).toInt();
}

void ProcedureImportStore::addMeasurement(
    int objectKey, const QDateTime& when, float celsius, int number)
{
    StoredProc& p = m_store.FDSP_AddWynik;
    p.setParam(0, objectKey);
    p.setParam(1, when);
    p.setParam(2, 0.0f);
    p.setParam(3, celsius);
    p.setParam(4, number);
    p.setParam(5, 0);
    p.setParam(6, 0);
    p.setParam(7, QString(QLatin1String("")));
    p.execute();
}

void ProcedureImportStore::beginReadings()
{
    m_batch = std::make_unique<Database::Batch>(m_store.FDConnection1);
}

void ProcedureImportStore::commitReadings()
{
    if (!m_batch)
        return;
    auto batch = std::move(m_batch);
    batch->commit();
}
