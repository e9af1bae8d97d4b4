/*
 * Answers letter, number and case questions for one code point by passing it to QChar.
 */
#include "platform/fmx/Character.h"

#include <QChar>

namespace fmx {

bool IsLetter(char32_t C) { return QChar::isLetter(C); }
bool IsNumber(char32_t C) { return QChar::isNumber(C); }
char32_t ToUpperCase(char32_t C) { return QChar::toUpper(C); }
char32_t ToLowerCase(char32_t C) { return QChar::toLower(C); }

}  // namespace fmx
