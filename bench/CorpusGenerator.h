#pragma once

#include <cstdint>
#include <filesystem>

#include "core/model/LoomwrightSite.h"

// Realistic synthetic projects for the benchmarks and for trying the program on a big
// site: posts and pages with the Markdown authors write, two languages, topics, tags,
// authors, folders, reusable blocks and shared sections, and images in Assets.
namespace loomwright::bench {

// A site of `entries` entries, about nine posts to a page, some of them German language
// versions of English ones. Every identifier and date comes from `seed`, so the same
// arguments always give the same value. The value is what a load of its saved project
// gives back: nothing in it is left for the load-time migrations.
LoomwrightSite makeCorpusSite(int entries, std::uint64_t seed);

// Gives `count` published posts of `site`, spread over it, long bodies of the same ordinary
// prose, as a writer's longest essays: the longest about 1 MB, the others shorter by turns
// (about 4 MB for twenty). Drawn from `seed` alone.
void lengthenEntries(LoomwrightSite& site, int count, std::uint64_t seed);

// Writes the project folder of makeCorpusSite(entries, seed), with `longEntries` of them
// lengthened by lengthenEntries: the project file and the
// images its entries, topics and authors show, in Assets. The folder and its parents are
// created when missing; files already there are replaced. The same arguments give
// byte-identical files. libvips must have been started (VIPS_INIT) by the program.
// Throws ProjectStoreError for the project file, FileSystemError for an image file and
// vips::VError when an image cannot be made.
void writeCorpusProject(const std::filesystem::path& folder, int entries, std::uint64_t seed, int longEntries = 0);

}  // namespace loomwright::bench
