// The symbol table, the RAM allocators and the text substitutions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/state.hpp"

namespace vortel {

// Port registers: RA, RB on the SX18/20; RA..RC on the SX28; RA..RE on the SX48/52.
bool IsPortAddress(const CompilerState& st, std::int32_t address);

// Newest first, names compared upper-cased; the sought name is cut to 32 characters, so a
// symbol whose name is longer than that is never found.
Operand* FindSymbol(const CompilerState& st, std::string_view name);

// The adders refuse a duplicate with error 2 (the name as free text) and return nullptr; a full
// table is refused with error 3.
Operand* AddModeRegisterSymbol(CompilerState& st, const std::string& name, const std::string& port,
                               const std::string& readMode, const std::string& writeMode);
Operand* AddByteVarSymbol(CompilerState& st, const std::string& name, std::int32_t address);
Operand* AddWordVarSymbol(CompilerState& st, const std::string& name, std::int32_t address);
Operand* AddArraySymbol(CompilerState& st, const std::string& name, std::int32_t address,
                        std::int32_t size);
Operand* AddLocalSymbol(CompilerState& st, const std::string& name, std::int32_t offset,
                        std::int32_t size);
Operand* AddPortShadowSymbol(CompilerState& st, const std::string& name, std::int32_t address,
                             const std::string& part1, const std::string& part2,
                             const std::string& part3);
Operand* AddBitVarSymbol(CompilerState& st, const std::string& name, const std::string& text,
                         std::int32_t address, std::int32_t bit);
Operand* AddLocalBitSymbol(CompilerState& st, const std::string& name, const std::string& text,
                           std::int32_t address, std::int32_t bit);
Operand* AddConstSymbol(CompilerState& st, const std::string& name, std::int32_t value);
// A local integer constant may shadow a global of the same name.
Operand* AddLocalConstSymbol(CompilerState& st, const std::string& name, std::int32_t value);
Operand* AddWordConstSymbol(CompilerState& st, const std::string& name, std::int32_t value);
Operand* AddLocalWordConstSymbol(CompilerState& st, const std::string& name, std::int32_t value);
Operand* AddFloatConstSymbol(CompilerState& st, const std::string& name, std::int32_t bits);
Operand* AddLocalFloatConstSymbol(CompilerState& st, const std::string& name, std::int32_t bits);

// Remembers the symbol count at the start of a body / drops the body's symbols at its end.
// Dropped symbols stay alive in storage until the end of the run.
void SaveSymbolCount(CompilerState& st);
void DropLocalSymbols(CompilerState& st);

// RAM allocators: true and the address on success; false and -1 when there is no room.
bool AllocRamByte(CompilerState& st, std::int32_t& address);
bool AllocRamWord(CompilerState& st, std::int32_t& address);
bool AllocArrayDefault(CompilerState& st, std::int32_t n, std::int32_t& address);
bool AllocArrayBank(CompilerState& st, std::int32_t n, std::int32_t& address);
bool AllocArraySpan(CompilerState& st, std::int32_t n, std::int32_t& address);
bool AllocArrayAlign(CompilerState& st, std::int32_t n, std::int32_t& address);
bool AllocArrayAlignSpan(CompilerState& st, std::int32_t n, std::int32_t& address);

// False when the table is full (nothing is stored then).
bool AddTextSubstitution(CompilerState& st, const std::string& name, const std::string& text);
// The text of the newest substitution named word, or the word itself.
std::string LookupTextSubstitution(const CompilerState& st, const std::string& word);
bool HasTextSubstitution(const CompilerState& st, const std::string& word);

}  // namespace vortel
