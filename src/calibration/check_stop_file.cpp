// The user's stop request: a file "pest.stp" in the working folder holding
// 1 (stop), 2 (stop with statistics) or 3 (pause), or 0 (go on). Anything
// else is deleted with a warning, and the search goes on.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calibration/slm_routines.h"
#include "core/text_parse.h"

int ReadStopRequest()
{
    std::FILE* fp = std::fopen("pest.stp", "r");
    if (!fp)
        return 0;
    // The first word of the file, after any white space: a request written
    // by an editor that ends its lines with CR LF, or after an empty line,
    // is the same request.
    std::string word;
    int ch;
    while ((ch = std::fgetc(fp)) != EOF && std::isspace(ch))
        ;
    for (; ch != EOF && !std::isspace(ch) && word.size() < 40; ch = std::fgetc(fp))
        word += static_cast<char>(ch);
    std::fclose(fp);
    int request = 999;
    if (parse_int_strict(word, request) != num_status::ok)
        request = 999;
    // A request (or the warning) ends the Jacobian's progress line.
    if (request != 0)
        end_progress_text();
    if (request == 1)
        return 1;
    if (request == 2) {
        std::printf("\n\nThe toolbox does not currently support\n");
        std::printf("ceasing execution with a full parameter statistics printout.\n\n");
        return 2;
    }
    if (request == 3) {
        std::printf("\n\nThe toolbox does not currently support pausing execution.\n\n");
        return 3;
    }
    // 0 is the request to go on; anything else is no request, and is said
    // so, since the user wrote the file to be read.
    if (request != 0)
        std::printf(
            "Warning: pest.stp holds %s, not a stop request (1, 2 or 3): it is removed and the search "
            "goes on.\n",
            word.empty() ? "nothing" : ("\"" + printable(word, true) + "\"").c_str());
    std::remove("pest.stp");
    return 0;
}

int CheckStopFile()
{
    if (ReadStopRequest() != 0) {
        std::fflush(stdout);
        std::exit(0);
    }
    return 0;
}
