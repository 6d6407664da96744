#include "doorkit/input/line_editor.h"

#include <string>
#include <string_view>

#include "doorkit/input/key_input.h"
#include "doorkit/input/key_wait.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"

namespace {

constexpr std::string_view kCursorLeft = "\x1b[1D";
constexpr uint8_t kFirstTypedKey = 0x20;

bool IsEditingCode(uint8_t k) {
  return k == kKeyHome || k == kKeyUp || k == kKeyLeft || k == kKeyRight || k == kKeyEnd ||
         k == kKeyDown || k == kKeyDel;
}
bool IsTypedKey(uint8_t k) { return k >= kFirstTypedKey && !IsEditingCode(k); }

// Cursor moves go through the output path; the line's own characters and
// the fill are written as they are, so that a colour code or a macro in the
// line is shown, not acted on, and every character takes its one column.
// (Backspace at the end sends its fill between two moves in one text, where
// no code can form.)
void Put(std::string_view s) { WriteText(PString(s)); }
void PutLiteral(std::string_view s) { WriteLiteral(PString(s)); }
void PutChar(char c) { PutLiteral(std::string_view(&c, 1)); }
void PutRepeated(std::string_view s, int times) {
  for (int i = 0; i < times; ++i) Put(s);
}
void PutCharRepeated(char c, int times) {
  for (int i = 0; i < times; ++i) PutChar(c);
}
// Characters from a 0-based index to the end, one write each.
void PutEach(const std::string& line, size_t from) {
  for (size_t i = from; i < line.size(); ++i) PutChar(line[i]);
}

// The editor's working state: the line and the cursor, the number of
// characters before it.
struct Editor {
  std::string line;
  int cursor = 0;
  int max = 0;
  bool upper = false;
  char fill = ' ';
};

void TypeKey(Editor& e, uint8_t key) {
  // With a field of no width there is no character to replace.
  if (e.max == 0) return;
  char c = static_cast<char>(key);
  if (e.upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  int length = static_cast<int>(e.line.size());
  if (length < e.max) {
    if (e.cursor == length) {
      e.line.push_back(c);
    } else {
      e.line[e.cursor] = c;
    }
    ++e.cursor;
    PutChar(c);
  } else if (e.cursor < e.max) {
    e.line[e.cursor] = c;
    ++e.cursor;
    PutChar(c);
  } else {
    // Behind the last character of a full field: the last one is replaced
    // and the cursor stays at the end.
    Put(kCursorLeft);
    e.line[e.max - 1] = c;
    PutChar(c);
  }
}

void Backspace(Editor& e) {
  if (e.cursor == 0) return;
  if (e.cursor == static_cast<int>(e.line.size())) {
    e.line.pop_back();
    Put(std::string(kCursorLeft) + e.fill + std::string(kCursorLeft));
    --e.cursor;
    return;
  }
  e.line.erase(e.cursor - 1, 1);
  --e.cursor;
  PutRepeated(kCursorLeft, e.cursor + 1);
  PutLiteral(e.line);
  PutCharRepeated(e.fill, e.max - static_cast<int>(e.line.size()));
  PutRepeated(kCursorLeft, e.max - e.cursor);
}

void Delete(Editor& e) {
  if (e.line.empty()) return;
  if (e.cursor == 0) {
    e.line.erase(0, 1);
    PutEach(e.line, 0);
    PutChar(e.fill);
    PutRepeated(kCursorLeft, static_cast<int>(e.line.size()) + 1);
    return;
  }
  if (e.cursor < static_cast<int>(e.line.size())) e.line.erase(e.cursor, 1);
  Put(kCursorLeft);
  PutEach(e.line, e.cursor - 1);
  PutChar(e.fill);
  PutRepeated(kCursorLeft, static_cast<int>(e.line.size()) - e.cursor + 1);
}

void EditKey(Editor& e, uint8_t key) {
  int length = static_cast<int>(e.line.size());
  switch (key) {
    case kKeyBackspace:
      Backspace(e);
      break;
    case kKeyLeft:
      if (e.cursor > 0) {
        --e.cursor;
        Put(kCursorLeft);
      }
      break;
    case kKeyRight:
      if (e.cursor < length) {
        // Writing the character under the cursor again steps over it.
        PutChar(e.line[e.cursor]);
        ++e.cursor;
      }
      break;
    case kKeyDel:
      Delete(e);
      break;
    case kKeyHome:
      if (e.cursor > 0) {
        PutRepeated(kCursorLeft, e.cursor);
        e.cursor = 0;
      }
      break;
    case kKeyEnd:
      if (e.cursor < length) {
        PutEach(e.line, e.cursor);
        e.cursor = length;
      }
      break;
    default:  // Up, Down, Tab and the other control keys do nothing
      break;
  }
}

}  // namespace

void InputLineFrom(KeySource nextKey, PString& text, uint8_t maxLength, bool clearFirst,
                   bool upperCase, char fill) {
  Editor e;
  e.max = maxLength;
  e.upper = upperCase;
  e.fill = fill;
  DoorSession.inputEscaped = false;
  if (clearFirst) text = PString();
  if (text.view().size() > maxLength) text = PString(text.view().substr(0, maxLength));

  if (text.view().empty()) {
    PutCharRepeated(fill, e.max);
    PutRepeated(kCursorLeft, e.max);
  } else {
    e.line = std::string(text.view());
    WriteLiteral(text);
    int rest = e.max - static_cast<int>(e.line.size());
    PutCharRepeated(fill, rest);
    PutRepeated(kCursorLeft, rest);
    e.cursor = static_cast<int>(e.line.size());
  }

  uint8_t key;
  do {
    key = nextKey();
    if (IsTypedKey(key)) {
      TypeKey(e, key);
    } else {
      EditKey(e, key);
    }
  } while (key != kKeyEnter && key != kKeyEsc);

  if (key == kKeyEsc) {
    DoorSession.inputEscaped = true;
    PutRepeated(kCursorLeft, e.cursor);
    WriteLiteral(text);
    PutCharRepeated(' ', e.max - static_cast<int>(text.view().size()));
  } else {
    text = PString(e.line);
    PutEach(e.line, e.cursor);
    PutCharRepeated(' ', e.max - static_cast<int>(e.line.size()));
  }
  NewLine();
}

void InputLine(PString& text, uint8_t maxLength, bool clearFirst, bool upperCase, char fill) {
  InputLineFrom(GetKey, text, maxLength, clearFirst, upperCase, fill);
}
