#pragma once
// Unicode tests and case of one code point, as the platform's strings know them.
namespace fmx {

bool IsLetter(char32_t C);
bool IsNumber(char32_t C);  // any Unicode number (digits, numerals, fractions)
char32_t ToUpperCase(char32_t C);
char32_t ToLowerCase(char32_t C);

}  // namespace fmx
