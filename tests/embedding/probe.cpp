/*
 * Exits with 0 only when a default-constructed document holds exactly one node.
 */
#include "document/Document.h"

int main()
{
    kestrovane::Document document;
    return document.state.nodes.size() == 1 ? 0 : 1;
}
