// Keeps the test-support library non-empty before any helper lands.
namespace cdf_test_support {}
