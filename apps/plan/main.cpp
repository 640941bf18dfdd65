// Starts the address planner: a window for each session that no window of a
// running planner holds (one on the first free session when there is none),
// and runs until the last of them is closed.
#include <QApplication>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/common_options.hpp"
#include "apps/plan/_entry_plan.hpp"
#include "apps/plan/session.hpp"
#include "tarnkit/tarnkit.hpp"

int main(int argc, char** argv) {
    if (const auto status =
            tarnwick_apps::answer_options(tarnwick_apps::WindowProgram::planner, argc, argv))
        return *status;
    QApplication qapp(argc, argv);
    std::vector<std::filesystem::path> sessions;
    try {
        sessions = unclaimed_sessions(tarnkit::store("planner"));
    } catch (const std::exception&) {
        // No per-user folder: one window, which keeps nothing.
    }
    std::vector<std::unique_ptr<Planner>> windows;
    for (const std::filesystem::path& session : sessions)
        windows.push_back(std::make_unique<Planner>(session));
    if (windows.empty()) windows.push_back(std::make_unique<Planner>());
    QApplication::exec();
    return 0;
}
