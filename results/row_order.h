// The order of the result list's rows by one of its columns, for lists of a million rows: keys
// are read from the records in their memory order and the rows are ordered by radix passes, a
// text column eight bytes of its folded text at a time (most significant first) where rows agree.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/search_result.h"
#include "platform/large_allocation.h"

namespace twinsift::results {

// record_of_row[i] is the record row i shows; column is a ResultModel::Column. Returns the rows
// in their new order: element k is the row that comes k-th. The order is that of
// ResultModel::CompareRecords; it is stable (rows that compare equal keep their order), and
// descending reverses the comparison, not the order of equal rows.
platform::LargeVector<std::uint32_t> RowOrder(const std::vector<engine::DuplicateFile>& records,
                                              std::span<const std::uint32_t> record_of_row,
                                              int column, bool descending);

}  // namespace twinsift::results
