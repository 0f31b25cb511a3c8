#pragma once

#include <QString>

// A phrase that goes with a count may carry one form per plural category of its language,
// separated by "|", in this order:
//   one|other        English, German, Spanish, Italian and every language not named below
//   one|other        French, where 0 and 1 take the singular
//   one|few|many     Polish (1; 2-4, 22-24 ...; the rest), Czech and Slovak (1; 2-4; the rest),
//                    Russian, Ukrainian and Belarusian (1, 21, 31 ...; 2-4, 22-24 ...; the rest)
// A text without "|" serves every count; a form the text lacks is taken from the last one given.

// The position of n's form for the language of isoCode (its first two letters count).
int pluralFormIndex(qint64 n, const QString& isoCode);

// The form of forms that goes with n.
QString pluralForm(const QString& forms, qint64 n, const QString& isoCode);
