/*
 * Joins a trial's values with commas: the integer 3 and 0.5 with two decimals give "3,0.50".
 */
#include "trial.h"

#include "numout.h"

namespace pc {

std::string trial_row_text(std::span<const TrialValue> row) {
    std::string line;
    for (const TrialValue& value : row) {
        if (!line.empty()) line += ',';
        line += value.is_real ? format_real(value.real, 0, value.decimals) : format_integer(value.integer);
    }
    return line;
}

}  // namespace pc
