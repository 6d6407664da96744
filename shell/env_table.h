// The door's private copy of the environment. The program's own DOS
// environment block is never changed: the first change copies it into this
// table, which every later lookup consults and from which a child program's
// environment is built.
#pragma once
#include <cstdint>

#include "base/pstring.h"

struct EnvTable {
  // Each entry is a length byte and NAME=value, allocated to its length; an
  // empty reference is a deleted variable.
  uint8_t** entries = nullptr;
  uint16_t count = 0;
  bool exists = false;
};

extern EnvTable envTable;

// The shell's start-up: no table.
void InitEnvTable();

PString GetEnvVar(const PString& name);
// NAME=value sets (the name upper-cased), NAME= deletes.
void PutEnvVar(const PString& text);
int FindEnvVar(const PString& name);
bool EnvNameMatches(const PString& name, const PString& entry);
void BuildEnvTable();

// Entry i as text (empty for a deleted variable).
PString EnvEntry(uint16_t index);
