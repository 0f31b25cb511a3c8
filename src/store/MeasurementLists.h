#pragma once

#include "store/MeasurementStore.h"

#include <QDate>
#include <array>
#include <functional>

// The object and result lists as the user works with them: re-reading with the sort in force,
// sorting, the mark columns, marking by date, renaming and deleting. No widgets: the main window
// asks the questions and hands the answers here.
class MeasurementLists {
public:
    explicit MeasurementLists(MeasurementStore& store);

    // Sort clauses in force: entry 0 the object list, entry 2 the result list.
    std::array<QString, 4> LastSortString;
    // The SELE value of the next mark-all click: 1 when true.
    bool FlSelect_OT = false;
    bool FlSelect_WT = false;

    static inline const QString ObjectMarkField = QStringLiteral("REZI2");
    static inline const QString ResultMarkField = QStringLiteral("REZI1");

    // An empty clause keeps the one in force; a failed open keeps it too and throws.
    void RefreshObjects(const QString& SortClause);
    void RefreshResults(const QString& SortClause);
    // Runs whenever the object list's current row changes.
    void FDQObiektyAfterScroll();

    // "FIELD asc " or "FIELD desc ".
    static QString sortClause(const QString& field, bool ascending);
    // The lists' sort handlers: false (nothing done) for the mark field, compared case-sensitively.
    bool jvdbGrHobjectsUserSort(const QString& field, bool ascending);
    bool jvdbWynikiUserSort(const QString& field, bool ascending);

    // Title click on a column: column 0 marks or clears the whole list, others do nothing.
    void JvDBUGTempObjectsTitleBtnClick(int column);
    void JvDBUGTemp_detailsTitleBtnClick(int column);

    // One mark of the current row: 1 minus its value, empty counting as 0. Written at once.
    void toggleObjectMark();
    void toggleResultMark();

    void btnSelectDateClick(const QDate& from, const QDate& to);

    bool hasCurrentObject() const;
    QString currentObjectName() const;
    // Stored as typed, cut to the column's 50 characters.
    void renameCurrentObject(const QString& name);
    // Told how many of the marked results are gone, of how many.
    using Progress = std::function<void(int done, int total)>;
    // Deletes the marked results of the result list, all in one transaction: all go or, on a
    // failure, none. The list then holds the others in their order, its last row current.
    void deleteMarkedResults(const Progress& progress = {});
    // Deletes every result of the current object, then the object; the next object becomes
    // current and the result list follows it.
    void deleteCurrentObject();

private:
    static void toggleMark(DataSet& ds, const QString& field);
    MeasurementStore& m_store;
};
