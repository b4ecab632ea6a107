// Filled by the departments window.
