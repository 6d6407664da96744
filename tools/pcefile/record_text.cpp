#include "tools/pcefile/record_text.h"

#include <cstdint>
#include <string_view>

#include "pc/util/parse_integer.h"

namespace {

constexpr char kEscape = 27;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal, or hexadecimal after "0x".
std::optional<int64_t> ParseNumber(const std::string& text) {
  std::string_view digits = text;
  int base = 10;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  return pc::ParseInteger(digits, INT64_MIN, INT64_MAX, base);
}

}  // namespace

std::optional<BbsField> FindBbsField(const BbsRecordKind& kind, const std::string& name) {
  for (const BbsField& f : kind.fields) {
    if (f.name == name) return f;
  }
  const std::string prefix = "comptype.";
  if (kind.recordSize == kConfigRecordSize && name.rfind(prefix, 0) == 0) {
    auto index = ParseNumber(name.substr(prefix.size()));
    if (!index || *index < 0) return std::nullopt;
    int64_t offset = kComputerTypeTable + *index * kComputerTypeEntrySize;
    if (offset + kComputerTypeEntrySize > kConfigRecordSize) return std::nullopt;
    return BbsField{"comptype", uint16_t(offset), BbsFieldType::kString, kComputerTypeMaxLength};
  }
  return std::nullopt;
}

std::optional<std::string> UnescapeText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case 'e':
        out += kEscape;
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'a':
        out += '\a';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::string EscapeText(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == uint8_t(kEscape)) {
      out += "\\e";
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> SetFieldValue(std::vector<uint8_t>& record, const BbsField& field,
                                         const std::string& value) {
  if (field.type == BbsFieldType::kString) {
    auto bytes = UnescapeText(value);
    if (!bytes) return "bad escape in the value of " + std::string(field.name);
    if (bytes->size() > field.maxLength) {
      return std::string(field.name) + " holds at most " + std::to_string(field.maxLength) +
             " characters";
    }
    record[field.offset] = uint8_t(bytes->size());
    for (size_t i = 0; i < bytes->size(); ++i) record[field.offset + 1 + i] = uint8_t((*bytes)[i]);
    return std::nullopt;
  }
  auto number = ParseNumber(value);
  if (!number) return std::string(field.name) + " needs a number";
  int64_t v = *number;
  int size = 0;
  int64_t low = 0, high = 0;
  switch (field.type) {
    case BbsFieldType::kByte:
      size = 1, low = 0, high = 255;
      break;
    case BbsFieldType::kWord:
      size = 2, low = 0, high = 65535;
      break;
    case BbsFieldType::kSignedWord:
      size = 2, low = -32768, high = 32767;
      break;
    case BbsFieldType::kDword:
      size = 4, low = INT32_MIN, high = INT32_MAX;
      break;
    case BbsFieldType::kString:
      break;
  }
  if (v < low || v > high) {
    return std::string(field.name) + " must lie between " + std::to_string(low) + " and " +
           std::to_string(high);
  }
  uint32_t bits = uint32_t(v);
  for (int i = 0; i < size; ++i) record[field.offset + i] = uint8_t(bits >> (8 * i));
  return std::nullopt;
}

std::string FieldValueText(const std::vector<uint8_t>& record, const BbsField& field) {
  if (field.type == BbsFieldType::kString) {
    // A length byte beyond the slot shows only what the slot holds.
    size_t length = record[field.offset];
    if (length > field.maxLength) length = field.maxLength;
    std::string text(record.begin() + field.offset + 1, record.begin() + field.offset + 1 + length);
    return EscapeText(text);
  }
  uint32_t bits = 0;
  int size = field.type == BbsFieldType::kByte ? 1 : field.type == BbsFieldType::kDword ? 4 : 2;
  for (int i = size - 1; i >= 0; --i) bits = (bits << 8) | record[field.offset + i];
  switch (field.type) {
    case BbsFieldType::kSignedWord:
      return std::to_string(int16_t(bits));
    case BbsFieldType::kDword:
      return std::to_string(int32_t(bits));
    default:
      return std::to_string(bits);
  }
}
