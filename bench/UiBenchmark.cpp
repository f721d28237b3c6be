// Layout and drawing costs of the view layer: constraint solves over 500 constraints, and one
// frame of a 52-cell grid (the home screen's shape) drawn with Cairo and Pango.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

using namespace platform;

std::shared_ptr<LayoutConstraint> activate(LayoutItem& first, LayoutAttribute firstAttribute,
                                           LayoutItem* second, LayoutAttribute secondAttribute,
                                           double constant, LayoutRelation relation = LayoutRelation::Equal)
{
    auto constraint = MUST(
        LayoutConstraint::create(first, firstAttribute, relation, second, secondAttribute, 1.0, constant));
    MUST(constraint->setActive(true));
    return constraint;
}

struct RowStack {
    std::shared_ptr<LayoutConstraint> firstLeading;
    View* lastRow{nullptr};
};

// 100 rows of five constraints each: a stack of views with equal widths and a minimum height.
RowStack addRowStack(View& root)
{
    RowStack stack;
    for (int index = 0; index < 100; ++index) {
        View& row = root.addSubview(std::make_unique<View>());
        row.setTranslatesAutoresizingMaskIntoConstraints(false);
        auto leading = activate(row, LayoutAttribute::Leading, &root, LayoutAttribute::Leading, 10);
        if (!stack.firstLeading)
            stack.firstLeading = leading;
        activate(row, LayoutAttribute::Trailing, &root, LayoutAttribute::Trailing, -10);
        activate(row, LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute, 44,
                 LayoutRelation::GreaterThanOrEqual);
        if (stack.lastRow) {
            activate(row, LayoutAttribute::Top, stack.lastRow, LayoutAttribute::Bottom, 8);
            activate(row, LayoutAttribute::Width, stack.lastRow, LayoutAttribute::Width, 0);
        } else {
            activate(row, LayoutAttribute::Top, &root, LayoutAttribute::Top, 8);
            activate(row, LayoutAttribute::Width, nullptr, LayoutAttribute::NotAnAttribute, 990,
                     LayoutRelation::LessThanOrEqual);
        }
        stack.lastRow = &row;
    }
    return stack;
}

// A pass after one constant changed: what a live screen pays per frame.
void BM_SolverPass500Constraints(benchmark::State& state)
{
    View root({0, 0, 1000, 10000});
    RowStack stack = addRowStack(root);
    double constant = 10;
    for (auto _ : state) {
        constant = constant == 10 ? 11 : 10;
        MUST(stack.firstLeading->setConstant(constant));
        root.layoutIfNeeded();
        benchmark::DoNotOptimize(stack.lastRow->frame());
    }
}
BENCHMARK(BM_SolverPass500Constraints)->Unit(benchmark::kMillisecond);

// The first pass over a freshly built tree: what a new screen pays once.
void BM_SolverFirstPass500Constraints(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto root = std::make_unique<View>(Rect(0, 0, 1000, 10000));
        RowStack stack = addRowStack(*root);
        state.ResumeTiming();
        root->layoutIfNeeded();
        benchmark::DoNotOptimize(stack.lastRow->frame());
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SolverFirstPass500Constraints)->Unit(benchmark::kMillisecond);

// 52 cells, two to a row, 110 points tall, each an icon and a name on a rounded card.
void BM_RenderGrid52Cells(benchmark::State& state)
{
    View root({0, 0, 375, 667});
    root.setBackgroundColor(Color::whiteColor());
    auto icon = Image::createFilled({60, 60}, 0xFFCA2329);
    for (int index = 0; index < 52; ++index) {
        double x = (index % 2) * 187.5;
        double y = (index / 2) * 110.0;
        View& cell = root.addSubview(std::make_unique<View>(Rect(x, y, 187.5, 110)));
        cell.setBackgroundColor(Color::fromRGB255(245, 245, 245));
        cell.layer().setCornerRadius(6);
        cell.layer().setBorderWidth(1);
        cell.layer().setBorderColor(Color::lightGrayColor());
        ImageView& image = cell.addSubview(std::make_unique<ImageView>(icon));
        image.setFrame({63.75, 10, 60, 60});
        Label& name = cell.addSubview(std::make_unique<Label>(Rect(5, 75, 177.5, 30)));
        name.setText("Greetings 问候 " + std::to_string(index));
        name.setTextAlignment(TextAlignment::Center);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 375, 667);
    cairo_t* context = cairo_create(surface);
    for (auto _ : state) {
        Renderer::render(root, context);
        cairo_surface_flush(surface);
    }
    cairo_destroy(context);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_RenderGrid52Cells)->Unit(benchmark::kMillisecond);

} // namespace
