#include "jet/check/DefinitionRules.h"

#include <algorithm>
#include <vector>

#include "jet/format/ColumnType.h"
#include "jet/format/DefinitionChain.h"

namespace tolvane::jet::check {

namespace {

void checkColumnNumbers(const TableDefinition& def, const std::string& where, Problems& problems) {
    std::vector<bool> number(def.maxColumns), variable(def.varColumns);
    for (const Column& c : def.columns) {
        if (c.number >= def.maxColumns || number[c.number]) {
            problems.add(ProblemKind::Unreadable, where,
                         "column " + c.name + " has a bad number (" + std::to_string(c.number) + ")");
        } else {
            number[c.number] = true;
        }
        if (c.isFixed()) continue;
        if (c.varIndex >= def.varColumns || variable[c.varIndex]) {
            problems.add(ProblemKind::Unreadable, where,
                         "column " + c.name + " has a bad variable index (" + std::to_string(c.varIndex) + ")");
        } else {
            variable[c.varIndex] = true;
        }
    }
}

// Each fixed column has bytes of the row's fixed area to itself: a value
// written into one column must not land in another (Yes/No columns live in
// the null mask and take none).
void checkFixedArea(const TableDefinition& def, const std::string& where, Problems& problems) {
    std::vector<const Column*> fixed;
    for (const Column& c : def.columns)
        if (c.isFixed() && !c.isBoolean() && c.length > 0) fixed.push_back(&c);
    std::sort(fixed.begin(), fixed.end(), [](const Column* a, const Column* b) { return a->fixedOffset < b->fixedOffset; });
    const Column* reachesFurthest = nullptr;  // of the columns before, the one whose bytes end last
    for (const Column* c : fixed) {
        if (reachesFurthest && c->fixedOffset < reachesFurthest->fixedOffset + reachesFurthest->length) {
            problems.add(ProblemKind::Unreadable, where,
                         "columns " + reachesFurthest->name + " and " + c->name + " overlap in the rows' fixed area");
        }
        if (!reachesFurthest || c->fixedOffset + c->length > reachesFurthest->fixedOffset + reachesFurthest->length)
            reachesFurthest = c;
    }
}


// Rows are read and written with the stored length of a fixed column: for
// a type of fixed size it must be that size.
void checkFixedLengths(const TableDefinition& def, const std::string& where, Problems& problems) {
    for (const Column& c : def.columns) {
        const std::size_t size = fixedTypeSize(c.columnType());
        if (c.isFixed() && size != 0 && c.length != size) {
            problems.add(ProblemKind::Unreadable, where,
                         "column " + c.name + " (" + columnTypeName(uint8_t(c.columnType())) + ") has length " +
                             std::to_string(c.length) + ", not " + std::to_string(size));
        }
    }
}

void checkIndexColumns(const TableDefinition& def, const std::string& where, Problems& problems) {
    for (const IndexData& index : def.indexData) {
        for (const IndexColumn& ic : index.columns) {
            if (!def.columnByNumber(ic.columnNumber)) {
                problems.add(ProblemKind::Unreadable, where,
                             "index " + std::to_string(index.number) + " names column number " +
                                 std::to_string(ic.columnNumber) + ", which the table does not have");
            }
        }
    }
}

// A row with every value empty must fit on a data page: its column count,
// fixed area, variable-offset table and null mask (one bit per column
// number the definition allows).
void checkEmptyRowFits(const TableDefinition& def, const std::string& where, Problems& problems) {
    const std::size_t varCount = def.variableColumnCount();
    const std::size_t length =
        2 + def.fixedAreaLength() + (varCount > 0 ? 2 * varCount + 4 : 0) + (std::size_t(def.maxColumns) + 7) / 8;
    if (length > data_page::kMaxRowLength) {
        problems.add(ProblemKind::Unreadable, where,
                     "a row of its " + std::to_string(def.maxColumns) + " columns takes at least " +
                         std::to_string(length) + " bytes, more than a data page holds");
    }
}

// Each logical index names the real index that holds its tree.
void checkLogicalIndexes(const TableDefinition& def, const std::string& where, Problems& problems) {
    for (const Index& x : def.indexes) {
        if (x.dataNumber >= def.indexData.size()) {
            problems.add(ProblemKind::Unreadable, where,
                         "index " + x.name + " names real index #" + std::to_string(x.dataNumber) + " of " +
                             std::to_string(def.indexData.size()));
        }
    }
}

void checkStoredLength(PageSource& pager, const TableDefinition& def, const std::string& where, Problems& problems) {
    const DefinitionChain chain = readDefinitionChain(def.firstPage(), [&](uint32_t n) { return pager.page(n); });
    if (chain.bytes.size() < chain.storedLength) {
        problems.add(ProblemKind::Unreadable, where,
                     "its definition's length " + std::to_string(chain.storedLength) + " runs past its pages");
    }
}

}  // namespace

void checkDefinitionRules(PageSource& pager, const TableDefinition& def, const std::string& where, Problems& problems) {
    checkColumnNumbers(def, where, problems);
    checkFixedLengths(def, where, problems);
    checkFixedArea(def, where, problems);
    checkEmptyRowFits(def, where, problems);
    checkIndexColumns(def, where, problems);
    checkLogicalIndexes(def, where, problems);
    checkStoredLength(pager, def, where, problems);
}

}  // namespace tolvane::jet::check
