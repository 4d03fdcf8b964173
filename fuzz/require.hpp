#pragma once
// The fuzz targets' check: libFuzzer keeps an input that aborts the target.

namespace sosu::fuzz {

/// Stops the fuzz target with `what` when `holds` is false.
void require(bool holds, const char* what);

}  // namespace sosu::fuzz
