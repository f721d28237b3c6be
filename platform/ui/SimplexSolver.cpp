#include "platform/ui/SimplexSolver.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace platform {

namespace {

constexpr double Epsilon = 1.0e-8;

bool nearZero(double value)
{
    return std::abs(value) < Epsilon;
}

Error solverError(int64_t code, std::string description)
{
    return Error("platform.SimplexSolver", code, std::move(description));
}

enum class SymbolType : uint8_t {
    Invalid,
    External,
    Slack,
    Error,
    Dummy,
};

struct Symbol {
    uint64_t id{0};
    SymbolType type{SymbolType::Invalid};

    bool isValid() const { return type != SymbolType::Invalid; }
    bool isPivotable() const { return type == SymbolType::Slack || type == SymbolType::Error; }
    bool operator==(const Symbol& other) const { return id == other.id; }
};

// One row of the tableau: basic = constant + Σ coefficient × symbol, cells kept sorted by symbol id
// so lookups are binary searches and iteration order (hence pivoting) is deterministic.
class Row {
public:
    Row() = default;
    explicit Row(double constant) : m_constant(constant) {}

    double constant() const { return m_constant; }
    const std::vector<std::pair<Symbol, double>>& cells() const { return m_cells; }

    double add(double value) { return m_constant += value; }

    enum class Change {
        None,
        Added,
        Removed,
    };

    // Says whether the symbol entered or left the row, so the tableau can keep its column index.
    Change insert(Symbol symbol, double coefficient)
    {
        auto position = find(symbol);
        if (position != m_cells.end() && position->first == symbol) {
            position->second += coefficient;
            if (!nearZero(position->second))
                return Change::None;
            m_cells.erase(position);
            return Change::Removed;
        }
        if (nearZero(coefficient))
            return Change::None;
        m_cells.insert(position, {symbol, coefficient});
        return Change::Added;
    }

    void insert(const Row& other, double coefficient)
    {
        insert(other, coefficient, [](Symbol, Change) {});
    }

    // Adds coefficient × other in one linear merge of the two sorted cell lists, reporting each
    // symbol that enters or leaves this row.
    template<typename Callback> void insert(const Row& other, double coefficient, Callback&& changed)
    {
        m_constant += other.m_constant * coefficient;
        // The merge target is reused between calls, so steady solving allocates little here. (Copied
        // back rather than swapped: swapping would hand every row the largest buffer ever used.)
        thread_local std::vector<std::pair<Symbol, double>> merged;
        merged.clear();
        merged.reserve(m_cells.size() + other.m_cells.size());
        auto mine = m_cells.begin();
        auto theirs = other.m_cells.begin();
        while (mine != m_cells.end() || theirs != other.m_cells.end()) {
            if (theirs == other.m_cells.end() ||
                (mine != m_cells.end() && mine->first.id < theirs->first.id)) {
                merged.push_back(*mine++);
                continue;
            }
            double added = theirs->second * coefficient;
            if (mine == m_cells.end() || theirs->first.id < mine->first.id) {
                if (!nearZero(added)) {
                    merged.emplace_back(theirs->first, added);
                    changed(theirs->first, Change::Added);
                }
                ++theirs;
                continue;
            }
            double sum = mine->second + added;
            if (nearZero(sum))
                changed(mine->first, Change::Removed);
            else
                merged.emplace_back(mine->first, sum);
            ++mine;
            ++theirs;
        }
        m_cells.assign(merged.begin(), merged.end());
    }

    void remove(Symbol symbol)
    {
        auto position = find(symbol);
        if (position != m_cells.end() && position->first == symbol)
            m_cells.erase(position);
    }

    void reverseSign()
    {
        m_constant = -m_constant;
        for (auto& cell : m_cells)
            cell.second = -cell.second;
    }

    // Rewrites "0 = … + c × symbol + …" as "symbol = …".
    void solveFor(Symbol symbol)
    {
        auto position = find(symbol);
        double coefficient = -1.0 / position->second;
        m_cells.erase(position);
        m_constant *= coefficient;
        for (auto& cell : m_cells)
            cell.second *= coefficient;
    }

    // Rewrites "lhs = … + c × rhs + …" as "rhs = …".
    void solveFor(Symbol leftHandSide, Symbol rightHandSide)
    {
        insert(leftHandSide, -1.0);
        solveFor(rightHandSide);
    }

    double coefficientFor(Symbol symbol) const
    {
        auto position = std::lower_bound(
            m_cells.begin(), m_cells.end(), symbol.id,
            [](const std::pair<Symbol, double>& cell, uint64_t id) { return cell.first.id < id; });
        if (position != m_cells.end() && position->first == symbol)
            return position->second;
        return 0.0;
    }

    void substitute(Symbol symbol, const Row& row)
    {
        auto position = find(symbol);
        if (position == m_cells.end() || !(position->first == symbol))
            return;
        double coefficient = position->second;
        m_cells.erase(position);
        insert(row, coefficient);
    }

    // substitute() that reports each symbol entering or leaving the row.
    template<typename Callback> void substitute(Symbol symbol, const Row& row, Callback&& changed)
    {
        auto position = find(symbol);
        if (position == m_cells.end() || !(position->first == symbol))
            return;
        double coefficient = position->second;
        m_cells.erase(position);
        changed(symbol, Change::Removed);
        insert(row, coefficient, changed);
    }

private:
    std::vector<std::pair<Symbol, double>>::iterator find(Symbol symbol)
    {
        return std::lower_bound(
            m_cells.begin(), m_cells.end(), symbol.id,
            [](const std::pair<Symbol, double>& cell, uint64_t id) { return cell.first.id < id; });
    }

    double m_constant{0};
    std::vector<std::pair<Symbol, double>> m_cells;
};

// The symbols a constraint brought into its row, each entered there as sign × symbol. The marker
// identifies the row; a change of the constraint's constant can be carried by either symbol alone.
struct Tag {
    Symbol marker;
    Symbol other;
    double markerSign{1.0};
    double otherSign{1.0};
};

} // namespace

struct SimplexSolver::Implementation {
    using ConstraintData = SolverConstraint::Data;
    using VariableData = SolverVariable::Data;

    struct Entry {
        Symbol basic;
        Row row;
    };
    using RowMap = std::unordered_map<uint64_t, Entry>;

    struct ConstraintEntry {
        SolverConstraint constraint;
        Tag tag;
        // The constant the tableau was built with, kept here rather than read back from the
        // shared constraint, which another solver holding it may have changed.
        double constant;
    };
    std::unordered_map<const ConstraintData*, ConstraintEntry> constraints;
    RowMap rows;
    // For every non-basic symbol, the basic symbols whose rows hold it: pivots then touch only
    // those rows instead of the whole tableau.
    std::unordered_map<uint64_t, std::vector<uint64_t>> columns; // each list sorted

    void addToColumn(uint64_t symbol, uint64_t basic)
    {
        auto& column = columns[symbol];
        auto position = std::lower_bound(column.begin(), column.end(), basic);
        if (position == column.end() || *position != basic)
            column.insert(position, basic);
    }

    void removeFromColumn(uint64_t symbol, uint64_t basic)
    {
        auto found = columns.find(symbol);
        if (found == columns.end())
            return;
        auto& column = found->second;
        auto position = std::lower_bound(column.begin(), column.end(), basic);
        if (position != column.end() && *position == basic)
            column.erase(position);
        // Symbols come and go for as long as the solver lives: keep no empty columns behind.
        if (column.empty())
            columns.erase(found);
    }

    // A variable stays in the solver while constraints use it (counted per term), so the symbols
    // of variables that left every constraint do not pile up in a long-lived solver.
    struct VariableEntry {
        SolverVariable variable;
        Symbol symbol;
        int uses{0};
    };
    std::unordered_map<const VariableData*, VariableEntry> variables;
    // Each edit variable's constraint "variable − suggestion = 0".
    std::unordered_map<const VariableData*, SolverConstraint> edits;
    std::vector<Symbol> infeasibleRows;
    Row objective;
    std::unique_ptr<Row> artificial;
    uint64_t nextSymbolId{1};

    Symbol makeSymbol(SymbolType type) { return {nextSymbolId++, type}; }

    Row* rowFor(Symbol symbol)
    {
        auto found = rows.find(symbol.id);
        return found == rows.end() ? nullptr : &found->second.row;
    }

    // The basic symbols whose rows hold the symbol, copied so rows may change while walking them.
    std::vector<uint64_t> rowsHolding(Symbol symbol) const
    {
        auto found = columns.find(symbol.id);
        if (found == columns.end())
            return {};
        return found->second;
    }

    void addRow(Symbol basic, Row row)
    {
        for (auto& [symbol, coefficient] : row.cells())
            addToColumn(symbol.id, basic.id);
        rows.emplace(basic.id, Entry{basic, std::move(row)});
    }

    Entry takeRow(RowMap::iterator position)
    {
        Entry entry = std::move(position->second);
        rows.erase(position);
        for (auto& [symbol, coefficient] : entry.row.cells())
            removeFromColumn(symbol.id, entry.basic.id);
        return entry;
    }

    void removeFromRows(Symbol symbol)
    {
        for (uint64_t id : rowsHolding(symbol))
            rows.at(id).row.remove(symbol);
        columns.erase(symbol.id);
    }

    Symbol symbolForVariable(const SolverVariable& variable)
    {
        auto found = variables.find(variable.m_data.get());
        if (found != variables.end())
            return found->second.symbol;
        Symbol symbol = makeSymbol(SymbolType::External);
        variables.emplace(variable.m_data.get(), VariableEntry{variable, symbol});
        return symbol;
    }

    template<typename Callback>
    static void forEachTermVariable(const SolverConstraint& constraint, Callback&& callback)
    {
        for (auto& term : constraint.m_data->expression.terms()) {
            if (!nearZero(term.coefficient))
                callback(term.variable.m_data.get());
        }
    }

    void useVariables(const SolverConstraint& constraint)
    {
        forEachTermVariable(constraint, [&](const VariableData* data) { ++variables.at(data).uses; });
    }

    // Drops the variables of the constraint that no constraint uses any more (after a removal, or
    // after an add that failed and so never counted its own).
    void releaseVariables(const SolverConstraint& constraint, int released)
    {
        forEachTermVariable(constraint, [&](const VariableData* data) {
            auto found = variables.find(data);
            if (found == variables.end())
                return;
            found->second.uses -= released;
            if (found->second.uses > 0)
                return;
            eliminate(found->second.symbol);
            variables.erase(found);
        });
    }

    Row createRow(const SolverConstraint& constraint, Tag& tag)
    {
        const auto& data = *constraint.m_data;
        Row row(data.expression.constant());
        for (auto& term : data.expression.terms()) {
            if (nearZero(term.coefficient))
                continue;
            Symbol symbol = symbolForVariable(term.variable);
            if (Row* basic = rowFor(symbol))
                row.insert(*basic, term.coefficient);
            else
                row.insert(symbol, term.coefficient);
        }

        bool required = data.strength >= Strength::Required;
        switch (data.relation) {
        case SolverRelation::LessOrEqual:
        case SolverRelation::GreaterOrEqual: {
            double coefficient = data.relation == SolverRelation::LessOrEqual ? 1.0 : -1.0;
            Symbol slack = makeSymbol(SymbolType::Slack);
            tag.marker = slack;
            tag.markerSign = coefficient;
            row.insert(slack, coefficient);
            if (!required) {
                Symbol error = makeSymbol(SymbolType::Error);
                tag.other = error;
                tag.otherSign = -coefficient;
                row.insert(error, -coefficient);
                objective.insert(error, data.strength);
            }
            break;
        }
        case SolverRelation::Equal:
            if (!required) {
                Symbol errorPlus = makeSymbol(SymbolType::Error);
                Symbol errorMinus = makeSymbol(SymbolType::Error);
                tag.marker = errorPlus;
                tag.other = errorMinus;
                tag.markerSign = -1.0;
                tag.otherSign = 1.0;
                row.insert(errorPlus, -1.0);
                row.insert(errorMinus, 1.0);
                objective.insert(errorPlus, data.strength);
                objective.insert(errorMinus, data.strength);
            } else {
                Symbol dummy = makeSymbol(SymbolType::Dummy);
                tag.marker = dummy;
                row.insert(dummy, 1.0);
            }
            break;
        }
        if (row.constant() < 0.0)
            row.reverseSign();
        return row;
    }

    static Symbol chooseSubject(const Row& row, const Tag& tag)
    {
        for (auto& [symbol, coefficient] : row.cells()) {
            if (symbol.type == SymbolType::External)
                return symbol;
        }
        if (tag.marker.isPivotable() && row.coefficientFor(tag.marker) < 0.0)
            return tag.marker;
        if (tag.other.isPivotable() && row.coefficientFor(tag.other) < 0.0)
            return tag.other;
        return {};
    }

    static bool allDummies(const Row& row)
    {
        return std::all_of(row.cells().begin(), row.cells().end(),
                           [](const auto& cell) { return cell.first.type == SymbolType::Dummy; });
    }

    static Symbol anyPivotableSymbol(const Row& row)
    {
        for (auto& [symbol, coefficient] : row.cells()) {
            if (symbol.isPivotable())
                return symbol;
        }
        return {};
    }

    // Replaces the symbol by the row's expression wherever it appears.
    void substitute(Symbol symbol, const Row& row)
    {
        for (uint64_t id : rowsHolding(symbol)) {
            Entry& entry = rows.at(id);
            entry.row.substitute(symbol, row, [&](Symbol changed, Row::Change change) {
                if (change == Row::Change::Added)
                    addToColumn(changed.id, id);
                else
                    removeFromColumn(changed.id, id);
            });
            if (entry.basic.type != SymbolType::External && entry.row.constant() < 0.0)
                infeasibleRows.push_back(entry.basic);
        }
        objective.substitute(symbol, row);
        if (artificial)
            artificial->substitute(symbol, row);
    }

    void pivot(Symbol entering, Row row)
    {
        substitute(entering, row);
        addRow(entering, std::move(row));
    }

    ErrorOr<void> optimize(const Row& target)
    {
        while (true) {
            Symbol entering;
            for (auto& [symbol, coefficient] : target.cells()) {
                if (symbol.type != SymbolType::Dummy && coefficient < 0.0) {
                    entering = symbol;
                    break;
                }
            }
            if (!entering.isValid())
                return {};

            double bestRatio = std::numeric_limits<double>::max();
            auto leaving = rows.end();
            for (uint64_t id : rowsHolding(entering)) {
                auto it = rows.find(id);
                if (it->second.basic.type == SymbolType::External)
                    continue;
                double coefficient = it->second.row.coefficientFor(entering);
                if (coefficient >= 0.0)
                    continue;
                double ratio = -it->second.row.constant() / coefficient;
                if (ratio < bestRatio) {
                    bestRatio = ratio;
                    leaving = it;
                }
            }
            if (leaving == rows.end())
                return solverError(5, "the objective is unbounded");
            Entry entry = takeRow(leaving);
            entry.row.solveFor(entry.basic, entering);
            pivot(entering, std::move(entry.row));
        }
    }

    ErrorOr<void> dualOptimize()
    {
        while (!infeasibleRows.empty()) {
            Symbol leaving = infeasibleRows.back();
            infeasibleRows.pop_back();
            auto found = rows.find(leaving.id);
            // Rounding leaves tiny negative constants behind; they are zero, not infeasible.
            if (found == rows.end() || found->second.row.constant() >= 0.0 ||
                nearZero(found->second.row.constant()))
                continue;
            const Row& row = found->second.row;
            Symbol entering;
            double bestRatio = std::numeric_limits<double>::max();
            for (auto& [symbol, coefficient] : row.cells()) {
                if (coefficient > 0.0 && symbol.type != SymbolType::Dummy) {
                    double ratio = objective.coefficientFor(symbol) / coefficient;
                    if (ratio < bestRatio) {
                        bestRatio = ratio;
                        entering = symbol;
                    }
                }
            }
            if (!entering.isValid())
                return solverError(5, "the dual optimisation found no entering symbol");
            Entry entry = takeRow(found);
            entry.row.solveFor(leaving, entering);
            pivot(entering, std::move(entry.row));
        }
        return {};
    }

    // Adds a row that has no obvious subject through a temporary artificial variable, minimising
    // it: the row is satisfiable when the artificial variable can reach zero.
    ErrorOr<bool> addWithArtificialVariable(const Row& row)
    {
        Symbol art = makeSymbol(SymbolType::Slack);
        addRow(art, row);
        artificial = std::make_unique<Row>(row);
        TRY(optimize(*artificial));
        bool success = nearZero(artificial->constant());
        artificial.reset();

        auto found = rows.find(art.id);
        if (found != rows.end()) {
            Entry entry = takeRow(found);
            // When the row cannot be satisfied it is simply dropped: no other row holds the
            // artificial variable or the new constraint's own symbols, so the tableau is the one
            // before the attempt, only pivoted.
            if (!success || entry.row.cells().empty())
                return success;
            Symbol entering = anyPivotableSymbol(entry.row);
            if (!entering.isValid())
                return false;
            entry.row.solveFor(art, entering);
            pivot(entering, std::move(entry.row));
        }
        removeFromRows(art);
        objective.remove(art);
        return success;
    }

    // Takes the symbol out of the tableau: afterwards no row and not the objective holds it, and
    // the rows left describe the same solutions for every other symbol. A basic symbol's row is
    // dropped; otherwise the symbol is pivoted in through the row that keeps every restricted
    // symbol feasible, and that row is dropped.
    void eliminate(Symbol symbol)
    {
        auto basic = rows.find(symbol.id);
        if (basic != rows.end()) {
            takeRow(basic);
            return;
        }
        auto leaving = markerLeavingRow(symbol);
        if (leaving == rows.end()) {
            objective.remove(symbol);
            return;
        }
        Entry entry = takeRow(leaving);
        entry.row.solveFor(entry.basic, symbol);
        substitute(symbol, entry.row);
    }

    static bool isRestricted(Symbol symbol) { return symbol.type != SymbolType::External; }

    // Rewrites the tableau for symbol = symbol' + amount, renaming symbol' back to symbol: only
    // row constants change. Refuses (changing nothing) when a row of a redundant required equality
    // would no longer hold.
    bool shiftSymbol(Symbol symbol, double amount)
    {
        if (Row* row = rowFor(symbol)) {
            if (symbol.type == SymbolType::Dummy && !nearZero(row->constant() - amount))
                return false;
            if (row->add(-amount) < 0.0 && isRestricted(symbol))
                infeasibleRows.push_back(symbol);
            return true;
        }
        auto column = columns.find(symbol.id);
        if (column == columns.end())
            return true;
        for (uint64_t id : column->second) {
            const Entry& entry = rows.at(id);
            if (entry.basic.type == SymbolType::Dummy &&
                !nearZero(entry.row.constant() + entry.row.coefficientFor(symbol) * amount))
                return false;
        }
        for (uint64_t id : column->second) {
            Entry& entry = rows.at(id);
            if (entry.row.add(entry.row.coefficientFor(symbol) * amount) < 0.0 && isRestricted(entry.basic))
                infeasibleRows.push_back(entry.basic);
        }
        return true;
    }

    void collectInfeasibleRows()
    {
        infeasibleRows.clear();
        for (auto& [id, entry] : rows) {
            if (isRestricted(entry.basic) && entry.row.constant() < 0.0)
                infeasibleRows.push_back(entry.basic);
        }
    }

    // Moves a constraint's constant by delta. Its marker entered the row as sign × marker, so the
    // new row is the old one with marker = marker' + delta / sign. The objective keeps its shape,
    // so the basis stays optimal and only rows made infeasible need the dual simplex.
    ErrorOr<void> shiftConstant(const Tag& tag, double delta)
    {
        Symbol symbol = tag.marker;
        double amount = delta / tag.markerSign;
        // When the marker is not basic but the other symbol is, one row carries the change.
        if (!rows.contains(tag.marker.id) && tag.other.isValid() && rows.contains(tag.other.id)) {
            symbol = tag.other;
            amount = delta / tag.otherSign;
        }
        if (!shiftSymbol(symbol, amount))
            return solverError(2, "the required constraint cannot be satisfied with the new constant");
        if (!dualOptimize().isError())
            return {};
        // Only a required constraint gets here. Shifting back restores the system that held,
        // and the basis is still dual feasible, so the dual simplex finds its optimum again.
        infeasibleRows.clear();
        [[maybe_unused]] bool restored = shiftSymbol(symbol, -amount);
        assert(restored && "shifting back returns to a system that held");
        collectInfeasibleRows();
        TRY(dualOptimize());
        return solverError(2, "the required constraint cannot be satisfied with the new constant");
    }

    void removeMarkerEffects(Symbol marker, double strength)
    {
        if (Row* row = rowFor(marker))
            objective.insert(*row, -strength);
        else
            objective.insert(marker, -strength);
    }

    // The row to pivot a marker out of when removing its constraint: restricted rows first by the
    // smallest ratio, then any external row.
    RowMap::iterator markerLeavingRow(Symbol marker)
    {
        double firstRatio = std::numeric_limits<double>::max();
        double secondRatio = firstRatio;
        auto first = rows.end();
        auto second = rows.end();
        auto third = rows.end();
        for (uint64_t id : rowsHolding(marker)) {
            auto it = rows.find(id);
            double coefficient = it->second.row.coefficientFor(marker);
            if (coefficient == 0.0)
                continue;
            if (it->second.basic.type == SymbolType::External) {
                third = it;
            } else if (coefficient < 0.0) {
                double ratio = -it->second.row.constant() / coefficient;
                if (ratio < firstRatio) {
                    firstRatio = ratio;
                    first = it;
                }
            } else {
                double ratio = it->second.row.constant() / coefficient;
                if (ratio < secondRatio) {
                    secondRatio = ratio;
                    second = it;
                }
            }
        }
        if (first != rows.end())
            return first;
        if (second != rows.end())
            return second;
        return third;
    }
};

SolverVariable::SolverVariable(std::string name) : m_data(std::make_shared<Data>())
{
    m_data->name = std::move(name);
}

SolverExpression& SolverExpression::add(const SolverExpression& other, double coefficient)
{
    for (auto& term : other.m_terms)
        m_terms.push_back({term.variable, term.coefficient * coefficient});
    m_constant += other.m_constant * coefficient;
    return *this;
}

double SolverExpression::value() const
{
    double result = m_constant;
    for (auto& term : m_terms)
        result += term.coefficient * term.variable.value();
    return result;
}

SolverConstraint::SolverConstraint(const SolverExpression& left, SolverRelation relation,
                                   const SolverExpression& right, double strength)
    : m_data(std::make_shared<Data>(Data{left, relation, std::clamp(strength, 0.0, Strength::Required)}))
{
    m_data->expression.add(right, -1.0);
}

SimplexSolver::SimplexSolver() : m_implementation(std::make_unique<Implementation>()) {}

SimplexSolver::~SimplexSolver() = default;

size_t SimplexSolver::constraintCount() const
{
    return m_implementation->constraints.size();
}

bool SimplexSolver::hasConstraint(const SolverConstraint& constraint) const
{
    return m_implementation->constraints.contains(constraint.m_data.get());
}

ErrorOr<void> SimplexSolver::addConstraint(const SolverConstraint& constraint)
{
    auto& solver = *m_implementation;
    if (hasConstraint(constraint))
        return solverError(1, "the constraint was already added");

    Tag tag;
    Row row = solver.createRow(constraint, tag);
    Symbol subject = Implementation::chooseSubject(row, tag);
    auto refuse = [&] {
        solver.releaseVariables(constraint, 0);
        return solverError(2, "the required constraint cannot be satisfied");
    };

    if (!subject.isValid() && Implementation::allDummies(row)) {
        if (!nearZero(row.constant()))
            return refuse();
        subject = tag.marker;
    }

    if (!subject.isValid()) {
        auto added = solver.addWithArtificialVariable(row);
        if (added.isError())
            return added.releaseError();
        // Only required rows can fail here: optional ones always have an error variable to absorb
        // them. The search for a feasible row pivoted the tableau away from the optimum, so the
        // solution is optimised again before the refusal: a failed add changes no value.
        if (!added.value()) {
            TRY(solver.optimize(solver.objective));
            return refuse();
        }
    } else {
        row.solveFor(subject);
        solver.pivot(subject, std::move(row));
    }

    solver.constraints.emplace(
        constraint.m_data.get(),
        Implementation::ConstraintEntry{constraint, tag, constraint.expression().constant()});
    solver.useVariables(constraint);
    return solver.optimize(solver.objective);
}

ErrorOr<void> SimplexSolver::removeConstraint(const SolverConstraint& constraint)
{
    auto& solver = *m_implementation;
    auto found = solver.constraints.find(constraint.m_data.get());
    if (found == solver.constraints.end())
        return solverError(3, "the constraint is not in the solver");
    Tag tag = found->second.tag;
    solver.constraints.erase(found);

    if (tag.marker.type == SymbolType::Error)
        solver.removeMarkerEffects(tag.marker, constraint.strength());
    if (tag.other.type == SymbolType::Error)
        solver.removeMarkerEffects(tag.other, constraint.strength());

    solver.eliminate(tag.marker);
    solver.releaseVariables(constraint, 1);
    return solver.optimize(solver.objective);
}

ErrorOr<void> SimplexSolver::setConstant(const SolverConstraint& constraint, double constant)
{
    auto& solver = *m_implementation;
    if (!std::isfinite(constant))
        return solverError(6, "a constant must be finite");
    auto found = solver.constraints.find(constraint.m_data.get());
    if (found == solver.constraints.end())
        return solverError(3, "the constraint is not in the solver");
    auto& entry = found->second;
    double delta = constant - entry.constant;
    if (delta == 0.0)
        return {};
    TRY(solver.shiftConstant(entry.tag, delta));
    entry.constant = constant;
    constraint.m_data->expression.setConstant(constant);
    return {};
}

ErrorOr<void> SimplexSolver::addEditVariable(const SolverVariable& variable, double strength)
{
    auto& solver = *m_implementation;
    if (solver.edits.contains(variable.m_data.get()))
        return solverError(4, "the variable is already an edit variable");
    if (!(strength < Strength::Required))
        return solverError(4, "an edit variable cannot be required");
    SolverConstraint constraint(SolverExpression(variable), SolverRelation::Equal, SolverExpression(),
                                strength);
    TRY(addConstraint(constraint));
    solver.edits.emplace(variable.m_data.get(), constraint);
    return {};
}

ErrorOr<void> SimplexSolver::removeEditVariable(const SolverVariable& variable)
{
    auto& solver = *m_implementation;
    auto found = solver.edits.find(variable.m_data.get());
    if (found == solver.edits.end())
        return solverError(4, "the variable is not an edit variable");
    SolverConstraint constraint = found->second;
    solver.edits.erase(found);
    return removeConstraint(constraint);
}

bool SimplexSolver::hasEditVariable(const SolverVariable& variable) const
{
    return m_implementation->edits.contains(variable.m_data.get());
}

ErrorOr<void> SimplexSolver::suggestValue(const SolverVariable& variable, double value)
{
    auto& solver = *m_implementation;
    if (!std::isfinite(value))
        return solverError(6, "a suggested value must be finite");
    auto found = solver.edits.find(variable.m_data.get());
    if (found == solver.edits.end())
        return solverError(4, "the variable is not an edit variable");
    return setConstant(found->second, -value);
}

void SimplexSolver::updateVariables()
{
    auto& solver = *m_implementation;
    for (auto& [data, entry] : solver.variables) {
        Row* row = solver.rowFor(entry.symbol);
        entry.variable.m_data->value = row ? row->constant() : 0.0;
    }
}

} // namespace platform
