// The compilation pass: run once before the first command, it rejects scripts whose
// blocks do not nest, whose labels clash or are missing, or whose commands lack a
// parameter they cannot do without. It stops at the first error.
#pragma once

#include <cstdint>
#include <string>

#include "script/compiled_script.h"
#include "script/variables.h"

namespace qm {

struct CompileResult {
  int64_t result;       // kCompiledOk, the index of the offending command, or kUnbalancedBlocks
  std::string message;  // what is wrong, or "Script compiled successfully"
};

inline constexpr int64_t kCompiledOk = -1;
// The result of an error that belongs to no single command: a kind of block whose
// openers and closers do not balance at the end of the script.
inline constexpr int64_t kUnbalancedBlocks = 2147483644;

// Checks the script. The store serves as the symbol table (which variables a
// command may read) and is cleared first; the caller clears it again afterwards.
CompileResult CompileScript(const CompiledScript& script, TVariableManager& store);

}  // namespace qm
