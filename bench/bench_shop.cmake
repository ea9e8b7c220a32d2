# The shop pages are built from the stand-in backend's fixture.
target_compile_definitions(${name} PRIVATE
  VELYN_SHOP_FIXTURE="${CMAKE_SOURCE_DIR}/tools/fake-backend/fixtures/shop.json")
