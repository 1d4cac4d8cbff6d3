// A build without an HTTP client: the game services stay the local ones.
#include "app/online_play.h"

namespace ivorela {

std::unique_ptr<engine::HttpClient> BuiltInHttpClient() { return nullptr; }

}  // namespace ivorela
