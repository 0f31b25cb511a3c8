#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The phrases the program composes messages from, numbered from 0. English is built in; a
// language file may translate any of them. Items 2, 4 and 6 are unused but keep their places so
// that the other numbers stay as every language file has them.
class DesignedLexicon {
public:
    // Commands on the current object when the object list is empty.
    enum EmptyListItem { NoObjectToRename = 12, NoObjectToDelete = 13, NoObjectForLimits = 14 };

    static const QStringList& designTexts();
    static int count() { return int(designTexts().size()); }

    // The item in the current language; English where the language does not translate it, and
    // empty for a number outside the list.
    QString GetItem(int index) const;

    // The translations of the current language; empty for English.
    void setTranslations(const QHash<int, QString>& translations) { m_translations = translations; }

private:
    QHash<int, QString> m_translations;
};
