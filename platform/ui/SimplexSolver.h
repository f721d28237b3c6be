// Our incremental Cassowary solver: linear equalities and inequalities over real variables, each
// required or optional with a strength; optional ones are satisfied as well as their strengths
// allow. Constraints are added and removed one at a time, constants of added constraints change in
// place and edit variables take suggested values (both by the dual simplex, from the current
// solution), so a layout can be re-solved after small changes without starting over. Variables
// leave the solver when the last constraint using them does.
// The layout engine drives frames with it; it knows nothing about views.
// One solver is used by one thread at a time (the main thread for layout).
#pragma once

#include "platform/foundation/ErrorOr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace Strength {
// Optional strengths are positive weights below Required; a constraint at Required must hold.
inline constexpr double Required = 1001001000.0;
inline constexpr double Strong = 1000000.0;
inline constexpr double Medium = 1000.0;
inline constexpr double Weak = 1.0;
} // namespace Strength

// A real unknown; copies share one value (identity is the shared data).
class SolverVariable {
public:
    SolverVariable() : SolverVariable(std::string{}) {}
    explicit SolverVariable(std::string name);

    const std::string& name() const { return m_data->name; }
    double value() const { return m_data->value; }

    bool operator==(const SolverVariable& other) const { return m_data == other.m_data; }

private:
    friend class SimplexSolver;
    struct Data {
        std::string name;
        double value{0};
    };
    std::shared_ptr<Data> m_data;
};

struct SolverTerm {
    SolverVariable variable;
    double coefficient{1.0};
};

// constant + Σ coefficient × variable.
class SolverExpression {
public:
    SolverExpression() = default;
    SolverExpression(double constant) : m_constant(constant) {}
    SolverExpression(const SolverVariable& variable, double coefficient = 1.0)
    {
        m_terms.push_back({variable, coefficient});
    }

    SolverExpression& add(const SolverVariable& variable, double coefficient)
    {
        m_terms.push_back({variable, coefficient});
        return *this;
    }
    SolverExpression& add(const SolverExpression&, double coefficient = 1.0);
    SolverExpression& addConstant(double constant)
    {
        m_constant += constant;
        return *this;
    }
    SolverExpression& setConstant(double constant)
    {
        m_constant = constant;
        return *this;
    }

    const std::vector<SolverTerm>& terms() const { return m_terms; }
    double constant() const { return m_constant; }
    double value() const; // with the variables' current values

private:
    std::vector<SolverTerm> m_terms;
    double m_constant{0};
};

enum class SolverRelation {
    LessOrEqual,
    Equal,
    GreaterOrEqual,
};

// left (relation) right, at a strength. Copies share identity, so the same constraint can be removed
// with any copy.
class SolverConstraint {
public:
    SolverConstraint(const SolverExpression& left, SolverRelation, const SolverExpression& right,
                     double strength = Strength::Required);

    // left − right: the relation compares it with zero.
    const SolverExpression& expression() const { return m_data->expression; }
    SolverRelation relation() const { return m_data->relation; }
    double strength() const { return m_data->strength; }
    bool isRequired() const { return m_data->strength >= Strength::Required; }

    bool operator==(const SolverConstraint& other) const { return m_data == other.m_data; }

private:
    friend class SimplexSolver;
    struct Data {
        SolverExpression expression; // left - right, compared with 0
        SolverRelation relation;
        double strength;
    };
    std::shared_ptr<Data> m_data;
};

class SimplexSolver {
public:
    SimplexSolver();
    ~SimplexSolver();
    SimplexSolver(const SimplexSolver&) = delete;
    SimplexSolver& operator=(const SimplexSolver&) = delete;

    // Fails for a constraint already added, and for a required one that contradicts the required
    // constraints already there (the solver is left as it was).
    ErrorOr<void> addConstraint(const SolverConstraint&);
    ErrorOr<void> removeConstraint(const SolverConstraint&);
    bool hasConstraint(const SolverConstraint&) const;
    // Gives an added constraint a new constant (that of left − right) in place: the solution moves
    // there from the current one (dual simplex) instead of being rebuilt. Every copy of the
    // constraint sees the new constant. Fails, leaving the solver as it was, for a constraint not
    // added, a non-finite constant, and a required constraint the new constant makes unsatisfiable.
    ErrorOr<void> setConstant(const SolverConstraint&, double constant);
    size_t constraintCount() const;

    // An edit variable takes values from suggestValue at the given (optional) strength.
    ErrorOr<void> addEditVariable(const SolverVariable&, double strength);
    ErrorOr<void> removeEditVariable(const SolverVariable&);
    bool hasEditVariable(const SolverVariable&) const;
    ErrorOr<void> suggestValue(const SolverVariable&, double value);

    // Copies the solution into the variables.
    void updateVariables();

private:
    struct Implementation;
    std::unique_ptr<Implementation> m_implementation;
};

} // namespace platform
