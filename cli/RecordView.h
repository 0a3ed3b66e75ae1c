#pragma once
// The views of one record that the lister prints instead of a listing.
#include "Arguments.h"
#include "ContentViews.h"
#include "Output.h"

namespace listing {

// The option that asks for a view: "--basic", "--screen" ...
const char* ViewOption(content::ContentView view);

// Prints the view of one record of the one image (options.view, options.viewIndex; --screen
// without an index shows the image's loading screen) and returns the exit status. A picture is refused, before anything
// is read, when out is a terminal.
int viewRecord(const Options& options, ByteSink& outSink, Writer& out, Writer& err);

} // namespace listing
