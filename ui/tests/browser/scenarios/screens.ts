// Scenarios of the full-panel screens ("My Soul", check-in, after-practice, onboarding).
import type { Scenario } from "../scenario";

const scenarios: Scenario[] = [];
export default scenarios;
