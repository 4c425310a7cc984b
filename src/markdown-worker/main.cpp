#include "core/markdown/MarkdownRenderer.h"
#include "core/markdown/MarkdownWorker.h"

// The process in which the program renders a long Markdown document under limits of its
// own: started by the program, one for each thread that renders such documents.
int main(int argc, char* argv[]) {
    return loomwright::MarkdownWorker::serve(loomwright::MarkdownRenderer::workInWorker, argc, argv);
}
