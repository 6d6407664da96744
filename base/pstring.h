// Texts of the door: a length byte followed by at most Capacity bytes, as the
// BBS's records store them. A PString holds up to 255 bytes; a field of a
// record holds fewer (FixedString<79> for a file name). Every assignment cuts
// to the capacity of the target and every concatenation cuts at 255, so no
// text ever grows past what its field can store.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The longest text a length byte can describe.
constexpr size_t kPStringCapacity = 255;

template <size_t Capacity>
class FixedString {
  static_assert(Capacity >= 1 && Capacity <= kPStringCapacity, "a length byte counts to 255");

 public:
  static constexpr size_t kCapacity = Capacity;

  FixedString() = default;
  // Copies move only the bytes in use: texts on the output path are short.
  FixedString(const FixedString& other) { Assign(other.view()); }
  FixedString& operator=(const FixedString& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  FixedString(std::string_view text) { Assign(text); }
  FixedString(const char* text) : FixedString(std::string_view(text)) {}
  FixedString(const std::string& text) : FixedString(std::string_view(text)) {}
  template <size_t Other>
  FixedString(const FixedString<Other>& other) : FixedString(other.view()) {}

  // Replaces the text with the first Capacity bytes of text.
  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(std::min(text.size(), Capacity));
    if (length_ > 0) std::memmove(bytes_, text.data(), length_);
  }
  // Appends as much of text as still fits.
  FixedString& Append(std::string_view text) {
    size_t room = Capacity - length_;
    size_t count = std::min(text.size(), room);
    if (count > 0) std::memcpy(bytes_ + length_, text.data(), count);
    length_ = static_cast<uint8_t>(length_ + count);
    return *this;
  }
  // Appends one byte unless the text is full.
  void push_back(char ch) {
    if (length_ < Capacity) bytes_[length_++] = ch;
  }
  FixedString& operator+=(std::string_view text) { return Append(text); }
  FixedString& operator+=(char ch) {
    push_back(ch);
    return *this;
  }
  // Shortens the text to at most count bytes.
  void Truncate(size_t count) {
    if (count < length_) length_ = static_cast<uint8_t>(count);
  }

  std::string_view view() const { return std::string_view(bytes_, length_); }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return bytes_; }
  // Positions are 0-based here; the byte at i < size().
  char operator[](size_t i) const { return bytes_[i]; }
  char& operator[](size_t i) { return bytes_[i]; }
  const char* begin() const { return bytes_; }
  const char* end() const { return bytes_ + length_; }

 private:
  uint8_t length_ = 0;
  char bytes_[Capacity];
};

using PString = FixedString<kPStringCapacity>;

template <size_t A, size_t B>
bool operator==(const FixedString<A>& a, const FixedString<B>& b) {
  return a.view() == b.view();
}
template <size_t N>
bool operator==(const FixedString<N>& a, std::string_view b) {
  return a.view() == b;
}

// Concatenations give a PString, cut at 255.
template <size_t A, size_t B>
PString operator+(const FixedString<A>& a, const FixedString<B>& b) {
  PString result(a.view());
  return result.Append(b.view());
}
template <size_t N>
PString operator+(const FixedString<N>& a, std::string_view b) {
  PString result(a.view());
  return result.Append(b);
}
template <size_t N>
PString operator+(std::string_view a, const FixedString<N>& b) {
  PString result(a);
  return result.Append(b.view());
}
template <size_t N>
PString operator+(const FixedString<N>& a, char b) {
  PString result(a.view());
  result.push_back(b);
  return result;
}
template <size_t N>
PString operator+(char a, const FixedString<N>& b) {
  PString result(std::string_view(&a, 1));
  return result.Append(b.view());
}
