// Field values of a BBS record as text, and back: what the pcefile tool
// reads from its command line and prints.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/bbs/bbs_fields.h"

// Finds a field by name; "comptype.N" names entry N of the configuration's
// computer-type table.
std::optional<BbsField> FindBbsField(const BbsRecordKind& kind, const std::string& name);

// Text with C-style escapes (\e, \r, \n, \a, \\, \xHH) to the bytes it stands
// for, and back; bytes outside printable ASCII print as \xHH.
std::optional<std::string> UnescapeText(const std::string& text);
std::string EscapeText(const std::string& bytes);

// Puts a value into the record; an error text when it does not fit the field.
std::optional<std::string> SetFieldValue(std::vector<uint8_t>& record, const BbsField& field,
                                         const std::string& value);
std::string FieldValueText(const std::vector<uint8_t>& record, const BbsField& field);
