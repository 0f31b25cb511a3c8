#pragma once

#include <QString>

// Every language-dependent choice (header picture, report template, word order, contact
// details) goes through this number: 0 en, 1 pl, 2 de, 3 fr, 4 es, 5 ru, 6 it. Any other code,
// and the empty code of no selection, is 0.
int languageNumberForIsoCode(const QString& isoCode);

// The two-letter code of a language number; "en" for numbers outside 0..6.
QString isoCodeForLanguageNumber(int number);
