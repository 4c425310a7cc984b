#pragma once

// The static site generator: a namespace of pure operations spread over one header per
// kind of output. Include this header to reach all of them.

#include "core/generator/RedirectRules.h"
#include "core/generator/StaticSiteGenerator+Collections.h"
#include "core/generator/StaticSiteGenerator+DiscoveryFiles.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/generator/StaticSiteGenerator+HomeLayouts.h"
#include "core/generator/StaticSiteGenerator+HostingFiles.h"
#include "core/generator/StaticSiteGenerator+Images.h"
#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"
#include "core/generator/StaticSiteGenerator+Sitemap.h"
#include "core/generator/StaticSiteGenerator+Stylesheet.h"
