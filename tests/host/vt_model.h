// A small model of a terminal for checking what the painter sends: cursor
// addressing, SGR colours, cursor visibility and UTF-8 text, wrap off.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct VtCell {
  char32_t ch = U' ';
  int fg = 37, bg = 40;  // SGR colour numbers (30-37/90-97, 40-47/100-107)
  bool blink = false, underline = false, reverse = false;
};

struct VtModel {
  int rows, columns;
  std::vector<VtCell> cells;
  int row = 0, column = 0;
  bool cursorVisible = true;
  int cursorStyle = 0;  // the last DECSCUSR parameter
  VtCell pen;
  int moves = 0;   // cursor positionings seen
  int glyphs = 0;  // characters written

  VtModel(int r, int c) : rows(r), columns(c), cells(size_t(r * c)) {}
  VtCell& At(int r, int c) { return cells[size_t(r * columns + c)]; }

  void Sgr(const std::vector<int>& params) {
    for (int p : params) {
      if (p == 0) {
        pen = VtCell{};
      } else if (p == 4) {
        pen.underline = true;
      } else if (p == 5) {
        pen.blink = true;
      } else if (p == 7) {
        pen.reverse = true;
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        pen.fg = p;
      } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
        pen.bg = p;
      }
    }
  }

  void Put(char32_t ch) {
    ++glyphs;
    if (row < rows && column < columns) {
      VtCell c = pen;
      c.ch = ch;
      At(row, column) = c;
    }
    if (column < columns - 1) ++column;  // no wrap: the last column stays
  }

  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      uint8_t b = uint8_t(bytes[i]);
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i += 2;
        std::string params;
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) params += bytes[i++];
        char final = i < bytes.size() ? bytes[i++] : 0;
        Csi(params, final);
        continue;
      }
      char32_t c;
      size_t len;
      if (b < 0x80) {
        c = b, len = 1;
      } else if (b < 0xE0) {
        c = b & 0x1F, len = 2;
      } else if (b < 0xF0) {
        c = b & 0x0F, len = 3;
      } else {
        c = b & 0x07, len = 4;
      }
      for (size_t k = 1; k < len && i + k < bytes.size(); ++k) c = c << 6 | (bytes[i + k] & 0x3F);
      i += len;
      if (c == '\a') continue;
      Put(c);
    }
  }

  static std::vector<int> Numbers(const std::string& text) {
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (char ch : text) {
      if (ch >= '0' && ch <= '9') {
        value = value * 10 + (ch - '0');
        any = true;
      } else if (ch == ';') {
        out.push_back(any ? value : 0);
        value = 0;
        any = false;
      }
    }
    out.push_back(any ? value : 0);
    return out;
  }

  void Csi(const std::string& params, char final) {
    std::vector<int> n = Numbers(params);
    if (final == 'H') {
      row = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
      column = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
      ++moves;
    } else if (final == 'm') {
      Sgr(n);
    } else if (final == 'J' && n[0] == 2) {
      for (VtCell& c : cells) c = VtCell{};
    } else if (final == 'q' && params.find(' ') != std::string::npos) {
      cursorStyle = n[0];
    } else if ((final == 'l' || final == 'h') && params == "?25") {
      cursorVisible = final == 'h';
    }
  }
};

}  // namespace host
