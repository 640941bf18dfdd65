// A program of another project, built against the installed kit: the subnet
// arithmetic of tarnkit::core and, with WITH_UI, the theme of tarnkit::ui.
#include <tarnkit/subnet.hpp>
#include <tarnkit/tarnkit.hpp>

#include <cstdio>
#ifdef WITH_UI
#include <tarnkit/theme.hpp>
#endif

int main() {
    const tarnkit::subnet::NetworkDescription network =
        tarnkit::subnet::describe("192.168.10.77/24");
    if (network.cidr != "192.168.10.0/24" || network.usable != 254) {
        std::fprintf(stderr, "describe gave %s with %s usable hosts\n", network.cidr.c_str(),
                     network.usable.str().c_str());
        return 1;
    }
#ifdef WITH_UI
    if (tarnkit::theme::GROUND.name() != QStringLiteral("#041a34") ||
        tarnkit::theme::site_host().isEmpty()) {
        std::fprintf(stderr, "the theme of the installed window kit is not the kit's\n");
        return 1;
    }
#endif
    std::printf("tarnkit %s: %s\n", tarnkit::VERSION, network.cidr.c_str());
    return 0;
}
