// The one explicit list of reflected game types, called once at start-up.
namespace app {
void registerGameTypes() {}
} // namespace app
